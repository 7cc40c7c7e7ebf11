#include "platform/reports/ReportCsvWriter.h"

#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportDecimal.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportExportColumns.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportValueFormat.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>

namespace {

constexpr qint64 blockBytes = 64 * 1024;
constexpr qint64 rowsPerStep = 256;

struct CsvColumn
{
    int field;
    QString caption;
    QString format;
};

// Column formats without thousands grouping, which spreadsheets misread.
QString ungrouped(const QString &format)
{
    // The comma is grouping only in a number format, so other formats keep theirs; "#,##0.00"
    // becomes "###0.00".
    if (!ReportValueFormat::isNumberFormat(format))
        return format;
    QString plain = format;
    plain.remove(u',');
    return plain;
}

QList<CsvColumn> csvColumns(const ReportDefinition &def, const ReportCursor &rows)
{
    QList<CsvColumn> columns;
    for (const ReportExportColumn &exported : reportExportColumns(def, rows))
        columns.append({ exported.field, exported.caption,
            exported.column ? ungrouped(exported.column->format) : QString() });
    return columns;
}

// Digits after the point of a number format ("#,##0.000" has three).
int decimalsOf(const QString &format)
{
    const qsizetype point = format.indexOf(u'.');
    return point < 0 ? 0 : int(format.size() - point - 1);
}

// One number of decimals per column: the plan's four places for a column
// whose format shows decimals (the file carries the quantity itself, not its
// printed rounding), none for a column of whole numbers.
int csvDecimalsOf(const QString &format)
{
    return decimalsOf(format) > 0 ? ReportDecimal::places : 0;
}

void flush(QBuffer &block, QIODevice &out)
{
    const QByteArray &bytes = block.data();
    if (out.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("Não foi possível gravar o CSV do relatório: %1")
                              .arg(out.errorString()));
    // Clearing the bytes does not move the write position; without the seek the next block would
    // start at the old offset.
    block.buffer().clear();
    block.seek(0);
}

} // namespace

void ReportCsvWriter::write(const ReportDefinition &def, ReportCursor &rows, QIODevice &out,
    ReportRunControl *control, const CsvRowWriter::Dialect &dialect)
{
    const QList<CsvColumn> columns = csvColumns(def, rows);
    ReportRunControl::step(control, ReportProgress::Stage::Writing, 0);
    // Rows gather in a buffer written in blocks of about 64 KiB.
    QBuffer block;
    block.open(QIODevice::WriteOnly);
    CsvRowWriter writer(block, dialect);
    QStringList captions;
    for (const CsvColumn &column : columns)
        captions.append(column.caption);
    writer.writeCaptions(captions);
    const QLocale shown(QLocale::Portuguese, QLocale::Brazil);
    QVariantList row;
    QList<CsvRowWriter::Cell> cells;
    qint64 written = 0;
    while (rows.next(row)) {
        cells.clear();
        for (const CsvColumn &column : columns) {
            const QVariant &value = row.at(column.field);
            if (ReportValueFormat::isNumberFormat(column.format))
                cells.append(CsvRowWriter::Cell::number(value, csvDecimalsOf(column.format)));
            else
                cells.append(CsvRowWriter::Cell::text(
                    ReportValueFormat::format(value, column.format, shown)));
        }
        writer.writeRow(cells);
        if (block.size() >= blockBytes)
            flush(block, out);
        if (++written % rowsPerStep == 0)
            ReportRunControl::step(control, ReportProgress::Stage::Writing, written);
    }
    flush(block, out);
}
