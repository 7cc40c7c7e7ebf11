#include "platform/reports/ReportCsvWriter.h"

#include "platform/reports/ReportError.h"
#include "platform/reports/ReportValueFormat.h"

#include <algorithm>

namespace {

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

int fieldOf(const ReportData &data, const QString &name)
{
    const int index = data.fieldIndex(name);
    if (index < 0)
        throw ReportError(
            QStringLiteral("O campo %1 não existe no resultado da consulta do relatório. "
                           "Campos disponíveis: %2.")
                .arg(name, data.fields.join(QStringLiteral(", "))));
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

QList<CsvColumn> csvColumns(const ReportDefinition &def, const ReportData &data)
{
    QList<CsvColumn> columns;
    for (const ReportGroup &group : def.groups) {
        const bool shown
            = std::any_of(def.columns.cbegin(), def.columns.cend(), [&](const ReportColumn &c) {
                  return c.field.compare(group.field, Qt::CaseInsensitive) == 0;
              });
        if (!shown)
            columns.append({ fieldOf(data, group.field),
                group.caption.isEmpty() ? group.field : group.caption, QString() });
    }
    for (const ReportColumn &column : def.columns)
        columns.append({ fieldOf(data, column.field), column.caption, ungrouped(column.format) });
    return columns;
}

} // namespace

QByteArray ReportCsvWriter::write(
    const ReportDefinition &def, const ReportData &data, const QLocale &locale)
{
    const QList<CsvColumn> columns = csvColumns(def, data);
    QString out;
    QStringList cells;
    for (const CsvColumn &column : columns)
        cells.append(quoted(column.caption, false));
    out += cells.join(u';') + u'\n';
    for (const QVariantList &row : data.rows) {
        cells.clear();
        for (const CsvColumn &column : columns) {
            const QVariant &value = row.at(column.field);
            cells.append(quoted(ReportValueFormat::format(value, column.format, locale),
                ReportValueFormat::isNumeric(value)));
        }
        out += cells.join(u';') + u'\n';
    }
    return out.toUtf8();
}
