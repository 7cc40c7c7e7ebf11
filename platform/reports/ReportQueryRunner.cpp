/*
 * Copies the cursor's fields and lookups before draining its rows into memory, so a query without
 * rows still returns both.
 */
#include "platform/reports/ReportQueryRunner.h"

#include "platform/reports/ReportCursor.h"

ReportData ReportQueryRunner::run(
    const ReportDefinition &def, const TParams &params, const QSqlDatabase &db)
{
    ReportCursor cursor(def, params, db);
    ReportData data;
    data.fields = cursor.fields();
    data.lookups = cursor.lookups();
    QVariantList row;
    while (cursor.next(row))
        data.rows.append(row);
    return data;
}
