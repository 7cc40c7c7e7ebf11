#pragma once

#include "platform/reports/ReportData.h"
#include "platform/reports/krdreports_export.h"

#include <QSqlDatabase>

class ReportDefinition;
class TParams;

// Runs a report's queries on a connection. Every ":NAME" of a query must be a
// parameter the report declares; its value from `params` is bound (never
// spliced), converted to the declared type: a blank text is null for
// integer, float and date parameters, and a date takes "dd/MM/yyyy" or ISO.
// Throws ReportError naming the query and the cause.
class KRDREPORTS_EXPORT ReportQueryRunner
{
public:
    static ReportData run(
        const ReportDefinition &def, const TParams &params, const QSqlDatabase &db);
};
