#pragma once

#include "platform/reports/krdreports_export.h"

#include <QLocale>
#include <QString>
#include <QVariant>

class ReportDecimal;

// The display text of a value under a format of a report column or item:
//   ""            numbers with the locale's decimal sign and no grouping
//                 (integers as digits, so codes stay codes), texts as they are;
//   "#,##0.000"   a number with three decimals and thousands grouping
//                 ("0.00" without grouping): digits after the point give the
//                 decimals, a comma asks for grouping;
//   "dd/MM/yyyy"  a date or time in Qt's date format letters, from a date,
//                 a date-time or an ISO text;
//   "picture:product", "picture:dish"
//                 a code with the literals of the session's code picture of
//                 that name (see setCodePicture and CodePicture), or
//   "picture:99.99.999" with the picture given.
// Null is the empty text; a value the format does not fit is shown as it is.
// Numbers of up to four decimals are rounded in decimal, half up, like
// totals (see ReportDecimal); "1.4025" and the double nearest it both give
// "1,403" under "0.000".
class KRDREPORTS_EXPORT ReportValueFormat
{
public:
    static QString format(const QVariant &value, const QString &format, const QLocale &locale);
    // A total under a number format (any other format: its four places).
    static QString format(const ReportDecimal &value, const QString &format, const QLocale &locale);
    static bool isNumeric(const QVariant &value);
    static bool isNumberFormat(const QString &format);
    // The picture that "picture:NAME" uses (names in any letter case), for the
    // whole process: the session's pictures, set when a report is prepared.
    static void setCodePicture(const QString &name, const QString &picture);
};
