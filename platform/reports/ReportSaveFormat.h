#pragma once

#include "platform/reports/CsvRowWriter.h"
#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QString>

// A kind of file a report is saved as: what a save dialog offers ("PDF
// (*.pdf)") and how the file is written. The list is the one every save
// dialog of the reports offers, in its order.
struct KRDREPORTS_EXPORT ReportSaveFormat
{
    QString filter; // "Planilha XLSX (*.xlsx)"
    QString suffix; // "xlsx"
    CsvRowWriter::Dialect csvDialect = CsvRowWriter::Dialect::brazilian();
    bool textPages = false; // text in pages, with headings and form feeds
    bool xlsxTotals = false; // the spreadsheet with a sheet of totals

    // PDF, XLSX, CSV, text, international CSV, text in pages, XLSX with totals.
    static const QList<ReportSaveFormat> &all();
    // The filters of all(), joined by ";;" as a file dialog takes them.
    static QString filters();
    // The format of filter `filter` (a text of all()); the first one when none.
    static ReportSaveFormat ofFilter(const QString &filter);
};
