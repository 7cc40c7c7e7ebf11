#pragma once

#include "db/DemoScale.h"
#include "platform/rpc/RpcClient.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// One measurement on a database that holds the demo data of one scale: a
// plan of 31 days for every branch, service, product and kind, requested
// through a real krd-server, side by side with
//  - the plain reference: one INSERT ... SELECT per kind writing every menu,
//    diner and fixed row at daily detail into a scratch table keyed the way a
//    daily plan would be, in one transaction;
//  - the raw bulk write of the plan's own rows (read back first) into a
//    scratch table shaped like CONSPLAN, in one transaction;
//  - the queries of the stored KRD063 reports on the plan just written (not
//    analysed since), the way the report engine runs them, and the first
//    page of each through the engine, beside the same report read from the
//    daily-detail reference (ReferenceReports);
//  - on PostgreSQL, a plain libpq COPY of the plan's own rows (CONSPLAN,
//    CONSPLANPROD and CONSPLANALFA) into scratch tables shaped like them, in
//    one transaction.
// Each is run `runs` times; the best time counts. The server's peak memory
// is read from /proc after the plans.
class PlanBench
{
public:
    struct ReportFigures
    {
        QString name;
        qint64 rows = 0;
        double querySeconds = 0; // the engine's query, every row fetched
        double firstPageSeconds = 0; // a cursor over the query and the first page laid out
        double alphabeticalFirstPageSeconds = 0; // the same in alphabetical order
        double referenceFirstPageSeconds = 0; // the same over the daily-detail rows
    };

    struct Figures
    {
        double planSeconds = 0;
        qint64 planRows = 0;
        double referenceSeconds = 0;
        qint64 referenceRows = 0;
        double bulkSeconds = 0;
        double reportSeconds = 0; // every KRD063 report's queries, one after the other
        qint64 reportRows = 0;
        QList<ReportFigures> reports;
        double copySeconds = 0; // PostgreSQL: COPY of the plan's own rows; 0 elsewhere
        qint64 serverPeakBytes = 0; // krd-server's peak resident memory after the plans
        QString serverLog; // what krd-server logged during the run
    };

    PlanBench(const QString &serverProgram, QSqlDatabase db, const QString &url,
        const DemoScale &scale, int runs);

    // Throws std::exception subclasses with a clear message.
    Figures run();

private:
    double timePlan(rpc::Client &client, qint64 *plan, qint64 *list);
    void deletePlan(rpc::Client &client, qint64 plan, qint64 list);
    void staleStatistics(rpc::Client &client);
    double timeReference(qint64 *rows);
    double timeBulkWrite(qint64 plan);
    double timeReports(qint64 plan, qint64 list, Figures &figures);
    void timeReferenceReports(qint64 list, Figures &figures);
    double timeCopy(qint64 plan);

    QString m_serverProgram;
    QSqlDatabase m_db;
    QString m_url;
    DemoScale m_scale;
    int m_runs;
    QDate m_first;
    QDate m_last;
};
