/*
 * Walks the picture once, putting code characters into its positions and holding literals back
 * until another code character follows. So "0101" in "99.99.999" ends as "01.01", without a
 * trailing point.
 */
#include "platform/reports/CodePicture.h"

namespace {

bool isPosition(QChar c)
{
    static const QString positions = QStringLiteral("90aALlCc");
    return positions.contains(c);
}

} // namespace

QString CodePicture::apply(const QString &code, const QString &picture)
{
    const QString stored = code.trimmed();
    if (picture.isEmpty() || stored.isEmpty())
        return code;
    QString shown;
    QString pendingLiterals;
    qsizetype next = 0;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        QChar c = picture.at(i);
        if (c == u'<' || c == u'>')
            continue;
        if (c == u'\\' && i + 1 < picture.size()) {
            pendingLiterals += picture.at(++i);
            continue;
        }
        if (!isPosition(c)) {
            pendingLiterals += c;
            continue;
        }
        if (next >= stored.size())
            break;
        const QChar digit = stored.at(next++);
        // Literals ahead of the first position are dropped, since shown is still empty then.
        if (!pendingLiterals.isEmpty() && !shown.isEmpty()) {
            // A code that carries the literals already is shown as stored.
            if (digit == pendingLiterals.at(0))
                return code;
            shown += pendingLiterals;
        }
        pendingLiterals.clear();
        shown += digit;
    }
    // Characters are left over: "01010012" has eight for the seven positions of "99.99.999", so it
    // comes back unchanged.
    if (next < stored.size())
        return code;
    return shown;
}
