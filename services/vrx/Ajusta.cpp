/*
 * Tries the fill rules from narrowest to widest, so their order matters: "0" is also one repeated
 * character, but leaves through the digit branch.
 */
#include "services/vrx/Ajusta.h"

namespace {

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool oneRepeatedCharacter(const QString &text)
{
    // An empty text fails both tests, which keeps front() off it; Ajusta then fills with blanks.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c != text.front())
            return false;
    }
    return true;
}

} // namespace

QString Ajusta(const QString &text, int length)
{
    if (length <= 0)
        return QString();
    const QString trimmed = text.trimmed();
    // With length 5, " 12" becomes "00012", while " A1" keeps its leading blank.
    const QString source = allDigits(trimmed) ? trimmed : text;
    if (source.size() >= length)
        return source.left(length);
    if (allDigits(source))
        return source.rightJustified(length, u'0');
    if (oneRepeatedCharacter(source))
        return QString(length, source.front());
    return source.leftJustified(length, u' ');
}
