/*
 * Tests the sign before repeating; "ab" with 3 gives "ababab".
 */
#include "services/vrx/Replicate.h"

QString Replicate(const QString &text, int times)
{
    return times > 0 ? text.repeated(times) : QString();
}
