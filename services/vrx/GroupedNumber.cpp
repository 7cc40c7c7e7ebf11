#include "services/vrx/GroupedNumber.h"

QString GroupedNumber(qint64 number)
{
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return number < 0 ? u'-' + digits : digits;
}
