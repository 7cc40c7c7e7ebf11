#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QString>

class ReportCursor;
class ReportRunControl;
class TParams;

// The detail rows of a report as a spreadsheet (XLSX), written as the cursor
// gives them in constant memory: one sheet with a caption row (frozen, with
// an auto-filter), the fields of the groups that are not columns first, then
// the columns; numbers as numeric cells with their column's decimals, dates
// (a column whose format is a date format) as dates, every other value as a
// text cell, so that codes keep their zeros and their pictures. A second
// sheet, "Filtros", holds what the report was asked for: the report's title,
// each declared string parameter of the filters block (P_FILTRO_*,
// P_OPERADOR, P_FILIAL_SESSAO) that has a value, by its caption (a list
// in full, one name a row, from P_LISTA_* beside P_FILTRO_* when the report
// declares it), and the
// filters band's own lines, its notes and "Impresso em" (added when the band
// has none), as the paper prints them. The workbook's title is the report's,
// its subject the screen and the period, its author the operator
// (P_OPERADOR). With `totals`, a sheet "Totais" before "Filtros" holds the
// totals the paper prints (see ReportTotalRows), one row per group, kind and
// unit and the grand total, rounded as printed. The file appears whole or
// not at all.
class KRDREPORTS_EXPORT ReportXlsxWriter
{
public:
    // Throws ReportError for a field the query does not return and when the
    // file cannot be written, and what the cursor throws.
    static void write(const ReportDefinition &def, const TParams &params, ReportCursor &rows,
        const QString &fileName, const QDateTime &madeAt, ReportRunControl *control = nullptr,
        bool totals = false);
};
