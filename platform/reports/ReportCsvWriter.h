#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QLocale>

class QIODevice;
class ReportCursor;
class ReportRunControl;

// The detail rows of a report as CSV for spreadsheets (UTF-8, ";" between
// values, "\n" after each line, the usual form for the pt_BR locale): a line
// of captions, then one line per row with the fields of the groups that are
// not columns first, then the columns. Numbers keep their column's decimals
// with the locale's decimal sign and no grouping; other formats apply as in
// the printed report. Values holding ";", quotes or line breaks are quoted.
// A text that a spreadsheet would take for a formula (leading "=", "+", "-",
// "@") is written after an apostrophe.
//
// Rows are written as the cursor gives them, in blocks of about 64 KiB.
class KRDREPORTS_EXPORT ReportCsvWriter
{
public:
    // Reads `rows` to its end into `out`, stepping the "Gerando o arquivo"
    // stage of `control` every 256 rows. Throws ReportError for a field the
    // query does not return and when `out` cannot be written, and what the
    // cursor throws.
    static void write(const ReportDefinition &def, ReportCursor &rows, QIODevice &out,
        ReportRunControl *control = nullptr,
        const QLocale &locale = QLocale(QLocale::Portuguese, QLocale::Brazil));
};
