/*
 * Looks for one character that is not a space; an empty text has none and gives true.
 */
#include "services/vrx/EmptyString.h"

bool EmptyString(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}
