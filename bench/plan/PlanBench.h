#pragma once

#include "db/DemoScale.h"
#include "platform/rpc/RpcClient.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class ReportDefinition;

// One measurement on a database that holds the demo data of one scale: a
// plan of 31 days for every branch, service, product and kind, requested
// through a real krd-server, side by side with
//  - the plain reference: one INSERT ... SELECT per kind writing every menu,
//    diner and fixed row at daily detail into a scratch table keyed the way a
//    daily plan would be, in one transaction;
//  - the raw bulk write of the plan's own rows (read back first) into a
//    scratch table shaped like CONSPLAN, in one transaction;
//  - the queries of the stored KRD063 reports on the plan with every view
//    (ProConsPlan), the way the report engine runs them;
//  - for each stored report in each order, a plan with only the views that
//    report reads then (ProConsPlanVisoes, PlanViews::viewsRead) and the
//    report's first page on it through the engine, beside the same report
//    read from the daily-detail reference (ReferenceReports);
//  - on PostgreSQL, for each plan, a plain libpq COPY of the rows it wrote
//    (CONSPLAN, CONSPLANPROD and its views) into scratch tables shaped like
//    them, in one transaction.
// Each is run `runs` times; the best time counts. The server's peak memory
// is read from /proc after the plans.
class PlanBench
{
public:
    // A plan with one set of views.
    struct PlanFigures
    {
        QStringList views;
        bool everyView = false; // requested by ProConsPlan
        double planSeconds = 0;
        qint64 rows = 0; // written: CONSPLAN, CONSPLANPROD and the views
        double copySeconds = 0; // PostgreSQL: COPY of those rows; 0 elsewhere
    };

    // A report in one order: code (P_ORDENA "0") or alphabetical ("1").
    struct OrderFigures
    {
        QStringList views; // what the report reads in this order
        double planSeconds = 0; // the plan with those views
        double firstPageSeconds = 0; // a cursor over the query and the first page laid out
        // PostgreSQL: the same on a plan written while its tables' statistics
        // could not be refreshed (the lock ANALYZE needs held by the benchmark)
        double staleFirstPageSeconds = 0;
        double referenceFirstPageSeconds = 0; // the same over the daily-detail rows
    };

    struct ReportFigures
    {
        QString name;
        qint64 rows = 0;
        double querySeconds = 0; // the engine's query, every row fetched
        OrderFigures byCode;
        OrderFigures alphabetical;
    };

    struct Figures
    {
        double planSeconds = 0; // the plan with every view
        qint64 planRows = 0; // its CONSPLAN rows
        double referenceSeconds = 0;
        qint64 referenceRows = 0;
        double bulkSeconds = 0;
        double reportSeconds = 0; // every KRD063 report's queries, one after the other
        qint64 reportRows = 0;
        QList<ReportFigures> reports;
        QList<PlanFigures> plans; // the plan with every view first
        qint64 serverPeakBytes = 0; // krd-server's peak resident memory after the plans
        QString serverLog; // what krd-server logged during the run
    };

    PlanBench(const QString &serverProgram, QSqlDatabase db, const QString &url,
        const DemoScale &scale, int runs);

    // Throws std::exception subclasses with a clear message.
    Figures run();

private:
    struct Plan
    {
        qint64 number = 0;
        qint64 list = 0;
    };

    // The best of `runs` plans with `views` (none: ProConsPlan); `plan` is
    // the last one, kept.
    PlanFigures measurePlan(
        rpc::Client &client, const std::optional<QStringList> &views, Plan &plan);
    double timePlan(rpc::Client &client, const std::optional<QStringList> &views, Plan &plan);
    void deletePlan(rpc::Client &client, const Plan &plan);
    void staleStatistics(rpc::Client &client);
    void describeReports(Figures &figures);
    double timeReference(qint64 *rows);
    double timeBulkWrite(qint64 plan);
    double timeReports(const Plan &plan, int run, Figures &figures);
    void timeFirstPages(
        const Plan &plan, const PlanFigures &made, Figures &figures, bool stale = false);
    void planUnknownToStatistics(rpc::Client &client, const QStringList &views, Plan &plan);
    void timeReferenceReports(qint64 list, Figures &figures);
    double timeCopy(qint64 plan);
    qint64 rowsWritten(qint64 plan);
    ReportDefinition load(const QString &report) const;

    QString m_serverProgram;
    QSqlDatabase m_db;
    QString m_url;
    DemoScale m_scale;
    int m_runs;
    QDate m_first;
    QDate m_last;
};
