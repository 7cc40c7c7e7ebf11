/*
 * Picks the fields to export and ties each to its position in the cursor's rows, stopping at the
 * first name the query does not return.
 */
#include "platform/reports/ReportExportColumns.h"

#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportError.h"

#include <algorithm>

namespace {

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

} // namespace

QList<ReportExportColumn> reportExportColumns(const ReportDefinition &def, const ReportCursor &rows)
{
    QList<ReportExportColumn> columns;
    if (!def.exportColumns.isEmpty()) {
        // Taken by reference because the address is kept: it points into the list held by `def`,
        // so changing that list invalidates the result.
        for (const ReportColumn &column : def.exportColumns)
            columns.append({ fieldOf(rows, column.field), column.caption, &column });
        return columns;
    }
    for (const ReportGroup &group : def.groups) {
        // Names are compared without regard to case, so a group on "Setor" is not exported twice
        // when a column shows "SETOR".
        const bool shown
            = std::any_of(def.columns.cbegin(), def.columns.cend(), [&](const ReportColumn &c) {
                  return c.field.compare(group.field, Qt::CaseInsensitive) == 0;
              });
        if (!shown)
            columns.append({ fieldOf(rows, group.field),
                group.caption.isEmpty() ? group.field : group.caption, nullptr });
    }
    for (const ReportColumn &column : def.columns)
        columns.append({ fieldOf(rows, column.field), column.caption, &column });
    return columns;
}
