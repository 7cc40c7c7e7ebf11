/*
 * Copies the rows of a cursor into a workbook, one at a time. The export columns are first turned
 * into sheet columns whose type, number format and width come from the report's own column
 * settings. Each value then passes through a conversion that renders text columns as printed and
 * leaves numbers and dates raw. After the last row a second sheet receives the title, the filters
 * in use and the time of issue, and closing the workbook ends the run.
 */
#include "platform/reports/ReportXlsxWriter.h"

#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportExportColumns.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/XlsxWorkbook.h"

#include <algorithm>

namespace {

constexpr qint64 rowsPerStep = 256;

// Ties a sheet column to its source: `field` is the index into the cursor's row, and `report` is
// borrowed, not owned.
struct SheetColumn
{
    int field;
    const ReportColumn *report; // null for the field of a group
    XlsxWorkbook::Column column;
};

bool isDateFormat(const QString &format)
{
    // A format with hours and minutes only, such as "HH:mm", does not count as a date, so its
    // column is written as text.
    return format.contains(QLatin1String("dd")) || format.contains(QLatin1String("yyyy"));
}

// The spreadsheet's number format of a report column format ("#,##0.000").
QString numberFormatOf(const QString &format)
{
    return ReportValueFormat::isNumberFormat(format) ? format : QStringLiteral("General");
}

// Widths in characters from the printed widths in millimetres (about 2 mm a character).
double widthOf(double millimetres)
{
    // A 30 mm column becomes 15 characters; one of 8 mm is raised to 6 and one of 200 mm is held
    // at 60.
    return std::clamp(millimetres / 2.0, 6.0, 60.0);
}

QList<SheetColumn> sheetColumns(const ReportDefinition &def, const ReportCursor &rows)
{
    using Type = XlsxWorkbook::Column::Type;
    QList<SheetColumn> columns;
    for (const ReportExportColumn &exported : reportExportColumns(def, rows)) {
        const ReportColumn *column = exported.column;
        if (!column) {
            columns.append(
                { exported.field, nullptr, { exported.caption, Type::Text, QString(), 24 } });
            continue;
        }
        // An empty format says nothing about the type, so right alignment is taken as the sign of
        // a number, shown as "General". The number test comes first: "0.00" gives a number,
        // "dd/MM/yyyy" a date, and an empty left-aligned column or a picture gives text.
        const bool number = ReportValueFormat::isNumberFormat(column->format)
            || (column->format.isEmpty() && column->align == ReportAlign::Right);
        const Type type = number           ? Type::Number
            : isDateFormat(column->format) ? Type::Date
                                           : Type::Text;
        columns.append({ exported.field, column,
            { exported.caption, type, number ? numberFormatOf(column->format) : column->format,
                widthOf(column->width) } });
    }
    return columns;
}

// Texts and numbers as they go into a cell: text columns show what the
// printed report shows (codes with their pictures), numbers stay numbers.
QVariant cellValue(
    const QVariant &value, const ReportColumn *column, XlsxWorkbook::Column::Type type)
{
    // Nulls and the group fields, which have no report column to take a format from, go through
    // unchanged, even though group fields are typed as text.
    if (value.isNull() || type != XlsxWorkbook::Column::Type::Text || !column)
        return value;
    return ReportValueFormat::format(
        value, column->format, QLocale(QLocale::Portuguese, QLocale::Brazil));
}

QList<QPair<QString, QString>> details(
    const ReportDefinition &def, const TParams &params, const QDateTime &madeAt)
{
    QList<QPair<QString, QString>> pairs { { QStringLiteral("Relatório"), def.title } };
    for (const ReportParameter &declared : def.parameters) {
        if (!declared.isFilter())
            continue;
        const TParam *param = params.FindParam(declared.name);
        // Blank parameters are left out. Trimming serves this test only; the value is listed as it
        // was given.
        if (!param || param->AsString().trimmed().isEmpty())
            continue;
        QString caption = declared.caption.isEmpty() ? declared.name : declared.caption;
        // The sheet already bears the name "Filtros", so the caption drops that lead-in before its
        // first letter is raised.
        caption.remove(QStringLiteral("Filtros: "));
        caption[0] = caption.at(0).toUpper();
        pairs.append({ caption, param->AsString() });
    }
    pairs.append(
        { QStringLiteral("Emitido em"), madeAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) });
    return pairs;
}

} // namespace

void ReportXlsxWriter::write(const ReportDefinition &def, const TParams &params, ReportCursor &rows,
    const QString &fileName, const QDateTime &madeAt, ReportRunControl *control)
{
    const QList<SheetColumn> columns = sheetColumns(def, rows);
    QList<XlsxWorkbook::Column> sheet;
    // Both lists keep the same order, so cell c of a row belongs to column c of the sheet.
    for (const SheetColumn &column : columns)
        sheet.append(column.column);
    ReportRunControl::step(control, ReportProgress::Stage::Writing, 0);
    XlsxWorkbook book(fileName, QStringLiteral("Consumo"), sheet);
    QVariantList row;
    QVariantList cells;
    qint64 written = 0;
    while (rows.next(row)) {
        cells.clear();
        for (qsizetype c = 0; c < columns.size(); ++c)
            cells.append(cellValue(
                row.at(columns.at(c).field), columns.at(c).report, columns.at(c).column.type));
        book.addRow(cells);
        // Progress moves in whole batches: 1000 rows report 256, 512 and 768, and the remainder
        // goes unreported.
        if (++written % rowsPerStep == 0)
            ReportRunControl::step(control, ReportProgress::Stage::Writing, written);
    }
    // The details go in after the rows but before close(), which ends the workbook.
    book.setDetails(QStringLiteral("Filtros"), details(def, params, madeAt));
    book.close();
}
