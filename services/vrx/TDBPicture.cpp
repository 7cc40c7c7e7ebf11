/*
 * Parses a code picture once, in the constructor, into its literals and the cumulative length at
 * which each level ends. Nivel() and TamAcNivel() then answer from that list, the first mapping a
 * code's length to a level and the second a level to a length.
 */
#include "services/vrx/TDBPicture.h"

namespace {

bool isCodePosition(QChar c)
{
    static const QString positions = QStringLiteral("90aALlCc");
    return positions.contains(c);
}

bool isCaseShift(QChar c)
{
    return c == u'>' || c == u'<';
}

} // namespace

TDBPicture::TDBPicture(const QString &picture)
    : m_picture(picture)
{
    int length = 0;
    bool levelOpen = false;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        QChar c = picture.at(i);
        // The escaped character skips the position test and is handled as a literal below. A
        // backslash at the very end has nothing to escape and becomes a literal itself.
        if (c == u'\\' && i + 1 < picture.size()) {
            c = picture.at(++i);
        } else if (isCodePosition(c)) {
            ++length;
            levelOpen = true;
            continue;
        } else if (isCaseShift(c)) {
            continue;
        }
        if (!m_literals.contains(c))
            m_literals.append(c);
        // A level closes only when code positions came before the literal, so two separators in a
        // row add no empty level. In "99.99.999" the dots append 2 and 4.
        if (levelOpen)
            m_levelEnds.append(length);
        levelOpen = false;
    }
    // The last level usually has no literal after it and is closed here: 7 for "99.99.999".
    if (levelOpen)
        m_levelEnds.append(length);
}

QString TDBPicture::EditMask() const
{
    return m_picture.isEmpty() ? QString() : m_picture + QStringLiteral(";0;_");
}

QString TDBPicture::withoutLiterals(const QString &code) const
{
    QString plain;
    plain.reserve(code.size());
    for (const QChar c : code) {
        if (!m_literals.contains(c))
            plain.append(c);
    }
    return plain.trimmed();
}

QString TDBPicture::Nivel(const QString &code) const
{
    const qsizetype length = withoutLiterals(code).size();
    if (length == 0 || m_levelEnds.isEmpty())
        return QStringLiteral("0");
    // With level ends 2, 4 and 7, the code "12.3" has plain length 3, which is over 2 but within
    // 4, so the result is "2".
    for (int level = 0; level < m_levelEnds.size(); ++level) {
        if (length <= m_levelEnds.at(level))
            return QString::number(level + 1);
    }
    return QString::number(m_levelEnds.size());
}

int TDBPicture::TamAcNivel(const QString &level) const
{
    bool isNumber = false;
    const int wanted = level.trimmed().toInt(&isNumber);
    if (!isNumber || wanted <= 0)
        return 0;
    // Also covers a picture without levels, where FullLength() gives 0, so the index below stays
    // in range.
    if (wanted >= m_levelEnds.size())
        return FullLength();
    return m_levelEnds.at(wanted - 1);
}
