#include "platform/reports/ReportXlsxWriter.h"

#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportExportColumns.h"
#include "platform/reports/ReportExpression.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportTotalRows.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/XlsxWorkbook.h"

#include <algorithm>
#include <optional>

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

QString parameterCaption(const ReportParameter &declared)
{
    QString caption = declared.caption.isEmpty() ? declared.name : declared.caption;
    caption.remove(QStringLiteral("Filtros: "));
    caption[0] = caption.at(0).toUpper();
    return caption;
}

// The filters block's own lines (its notes and the print time): each bold
// text is a caption, the text beside it on its line the value.
QList<QPair<QString, QString>> bandNotes(
    const ReportDefinition &def, const TParams &params, const QDateTime &madeAt)
{
    const ReportExpression::Resolver resolve
        = [&](const QString &name) { return def.commonValue(name, params, madeAt); };
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    QList<QPair<QString, QString>> notes;
    const QList<ReportItem> &items = def.filtersBand.items;
    for (const ReportItem &caption : items) {
        if (caption.kind != ReportItem::Kind::Text || !caption.bold)
            continue;
        for (const ReportItem &value : items) {
            if (value.kind == ReportItem::Kind::Text && !value.bold && value.y == caption.y
                && value.x > caption.x) {
                QString shown = ReportExpression::evaluate(caption.text, resolve, locale).trimmed();
                if (shown.endsWith(u':'))
                    shown.chop(1);
                notes.append({ shown, ReportExpression::evaluate(value.text, resolve, locale) });
                break;
            }
        }
    }
    return notes;
}

QList<QPair<QString, QString>> details(
    const ReportDefinition &def, const TParams &params, const QDateTime &madeAt)
{
    QList<QPair<QString, QString>> pairs { { QStringLiteral("Relatório"), def.title } };
    for (const ReportParameter &declared : def.parameters) {
        if (!declared.isFilter())
            continue;
        const TParam *param = params.FindParam(declared.name);
        if (!param || param->AsString().trimmed().isEmpty())
            continue;
        // A shortened list of the paper ("12 filiais: ..., ...") in full, one
        // name a row, when the report declares its whole list (P_LISTA_*).
        QString listName = declared.name;
        listName.replace(QStringLiteral("P_FILTRO_"), QStringLiteral("P_LISTA_"));
        const TParam *list = def.findParameter(listName) ? params.FindParam(listName) : nullptr;
        const QStringList names
            = list ? list->AsString().split(u'\n', Qt::SkipEmptyParts) : QStringList();
        if (names.isEmpty()) {
            pairs.append({ parameterCaption(declared), param->AsString() });
            continue;
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            pairs.append({ i == 0 ? parameterCaption(declared) : QString(), names.at(i) });
    }
    const QString printedAt = QStringLiteral("Impresso em");
    bool printedAtShown = false;
    for (const QPair<QString, QString> &note : bandNotes(def, params, madeAt)) {
        pairs.append(note);
        printedAtShown = printedAtShown || note.first == printedAt;
    }
    if (!printedAtShown)
        pairs.append({ printedAt, madeAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) });
    return pairs;
}

// The operator as the filters block names them, else the parameter's code.
QString author(const TParams &params)
{
    const TParam *param = params.FindParam(QStringLiteral("P_OPERADOR"));
    return param ? param->AsString().trimmed() : QString();
}

// What the rows are of: the report's period when it has one.
QString subject(const ReportDefinition &def, const TParams &params)
{
    const TParam *period = params.FindParam(QStringLiteral("P_FILTRO_PERIODO"));
    const QString text = period && def.findParameter(QStringLiteral("P_FILTRO_PERIODO"))
        ? period->AsString().trimmed()
        : QString();
    return text.isEmpty() ? QStringLiteral("Pesquisa de Consumo de Produtos")
                          : QStringLiteral("Pesquisa de Consumo de Produtos, ") + text;
}

// The sheet of totals: what each row totals, the split (the unit), and one
// number per totalled column in its format.
QList<XlsxWorkbook::Column> totalColumns(const ReportTotalRows &totals)
{
    using Type = XlsxWorkbook::Column::Type;
    QList<XlsxWorkbook::Column> columns { { QStringLiteral("Total"), Type::Text, QString(), 60 },
        { totals.splitCaption(), Type::Text, QString(), 10 } };
    for (const ReportColumn *column : totals.totalled())
        columns.append({ column->caption, Type::Number, numberFormatOf(column->format),
            std::max(14.0, widthOf(column->width)) });
    return columns;
}

// Decimals of a number format ("#,##0.000" has three; four for any other).
int decimalsOf(const QString &format)
{
    if (!ReportValueFormat::isNumberFormat(format))
        return ReportDecimal::places;
    const qsizetype point = format.indexOf(u'.');
    return point < 0 ? 0 : int(format.size() - point - 1);
}

// The rows the totals completed, each sum rounded as the paper prints it.
void appendTotals(QList<QVariantList> &cells, ReportTotalRows &totals)
{
    for (const ReportTotalRows::Row &row : totals.take()) {
        QVariantList line { row.caption, row.split };
        for (qsizetype c = 0; c < row.sums.size(); ++c) {
            const ReportColumn *column = totals.totalled().at(c);
            line.append(row.sums.at(c).rounded(decimalsOf(column->format)).toDouble());
        }
        cells.append(line);
    }
}

} // namespace

void ReportXlsxWriter::write(const ReportDefinition &def, const TParams &params, ReportCursor &rows,
    const QString &fileName, const QDateTime &madeAt, ReportRunControl *control, bool totals)
{
    std::optional<ReportTotalRows> totalRows;
    QList<QVariantList> totalCells;
    if (totals)
        totalRows.emplace(def, rows, params);
    const QList<SheetColumn> columns = sheetColumns(def, rows);
    QList<XlsxWorkbook::Column> sheet;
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
        if (totalRows) {
            totalRows->add(row);
            appendTotals(totalCells, *totalRows);
        }
        if (++written % rowsPerStep == 0)
            ReportRunControl::step(control, ReportProgress::Stage::Writing, written);
    }
    if (totalRows) {
        totalRows->finish();
        appendTotals(totalCells, *totalRows);
        book.addTable(QStringLiteral("Totais"), totalColumns(*totalRows), totalCells);
    }
    book.setDetails(QStringLiteral("Filtros"), details(def, params, madeAt));
    book.setProperties(def.title, subject(def, params), author(params));
    book.close();
}
