#pragma once

#include "platform/reports/ReportData.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QByteArray>
#include <QLocale>

// The detail rows of a report as CSV for spreadsheets (UTF-8, ";" between
// values, "\n" after each line, the usual form for the pt_BR locale): a line
// of captions, then one line per row with the fields of the groups that are
// not columns first, then the columns. Numbers keep their column's decimals
// with the locale's decimal sign and no grouping; other formats apply as in
// the printed report. Values holding ";", quotes or line breaks are quoted.
// A text that a spreadsheet would take for a formula (leading "=", "+", "-",
// "@") is written after an apostrophe. Throws ReportError for a field the
// query does not return.
class KRDREPORTS_EXPORT ReportCsvWriter
{
public:
    static QByteArray write(const ReportDefinition &def, const ReportData &data,
        const QLocale &locale = QLocale(QLocale::Portuguese, QLocale::Brazil));
};
