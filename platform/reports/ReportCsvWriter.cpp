#include "platform/reports/ReportCsvWriter.h"

#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportValueFormat.h"

#include <QIODevice>
#include <algorithm>

namespace {

constexpr qsizetype blockChars = 64 * 1024;
constexpr qint64 rowsPerStep = 256;

struct CsvColumn
{
    int field;
    QString caption;
    QString format;
};

QString quoted(QString text, bool numeric)
{
    if (!numeric && !text.isEmpty()) {
        const QChar first = text.at(0);
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
            text.prepend(u'\'');
    }
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n')
        || text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

int fieldOf(const ReportCursor &rows, const QString &name)
{
    const int index = rows.fieldIndex(name);
    if (index < 0)
        throw ReportError(
            QStringLiteral("O campo %1 não existe no resultado da consulta do relatório. "
                           "Campos disponíveis: %2.")
                .arg(name, rows.fields().join(QStringLiteral(", "))));
    return index;
}

// Column formats without thousands grouping, which spreadsheets misread.
QString ungrouped(const QString &format)
{
    if (!ReportValueFormat::isNumberFormat(format))
        return format;
    QString plain = format;
    plain.remove(u',');
    return plain;
}

QList<CsvColumn> csvColumns(const ReportDefinition &def, const ReportCursor &rows)
{
    QList<CsvColumn> columns;
    for (const ReportGroup &group : def.groups) {
        const bool shown
            = std::any_of(def.columns.cbegin(), def.columns.cend(), [&](const ReportColumn &c) {
                  return c.field.compare(group.field, Qt::CaseInsensitive) == 0;
              });
        if (!shown)
            columns.append({ fieldOf(rows, group.field),
                group.caption.isEmpty() ? group.field : group.caption, QString() });
    }
    for (const ReportColumn &column : def.columns)
        columns.append({ fieldOf(rows, column.field), column.caption, ungrouped(column.format) });
    return columns;
}

void writeBlock(QIODevice &out, QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (out.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("Não foi possível gravar o CSV do relatório: %1")
                              .arg(out.errorString()));
    text.clear();
}

} // namespace

void ReportCsvWriter::write(const ReportDefinition &def, ReportCursor &rows, QIODevice &out,
    ReportRunControl *control, const QLocale &locale)
{
    const QList<CsvColumn> columns = csvColumns(def, rows);
    ReportRunControl::step(control, ReportProgress::Stage::Writing, 0);
    QString text;
    text.reserve(blockChars + 4096);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            text += u';';
        text += quoted(columns.at(c).caption, false);
    }
    text += u'\n';
    QVariantList row;
    qint64 written = 0;
    while (rows.next(row)) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const CsvColumn &column = columns.at(c);
            const QVariant &value = row.at(column.field);
            if (c > 0)
                text += u';';
            text += quoted(ReportValueFormat::format(value, column.format, locale),
                ReportValueFormat::isNumeric(value));
        }
        text += u'\n';
        if (text.size() >= blockChars)
            writeBlock(out, text);
        if (++written % rowsPerStep == 0)
            ReportRunControl::step(control, ReportProgress::Stage::Writing, written);
    }
    writeBlock(out, text);
}
