#pragma once

#include "platform/reports/CsvRowWriter.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

class QIODevice;
class ReportCursor;
class ReportRunControl;

// The detail rows of a report as CSV for spreadsheets (see CsvRowWriter:
// UTF-8 with a byte-order mark, texts quoted, ";" and decimal comma by
// default): a line of captions, then one line per row with the fields of the
// groups that are not columns first, then the columns (or the report's export
// columns). Numbers keep their column's decimals without grouping, and more
// (up to four) where the value has them, so that the file holds the plan's
// quantity exactly; other values are texts as the printed report shows them
// (codes with their pictures).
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
        const CsvRowWriter::Dialect &dialect = CsvRowWriter::Dialect::brazilian());
};
