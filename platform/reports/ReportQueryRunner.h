#pragma once

#include "platform/reports/ReportData.h"
#include "platform/reports/krdreports_export.h"

#include <QSqlDatabase>

class ReportDefinition;
class TParams;

// Runs a report's queries on a connection and keeps every row in memory:
// for callers that count or inspect rows. The outputs read a ReportCursor
// instead, whose rules (parameters, field names, errors) apply here too.
class KRDREPORTS_EXPORT ReportQueryRunner
{
public:
    static ReportData run(
        const ReportDefinition &def, const TParams &params, const QSqlDatabase &db);
};
