#pragma once

#include "DemoScale.h"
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
//    scratch table shaped like CONSPLAN, in one transaction.
// Each is run `runs` times; the best time counts.
class PlanBench
{
public:
    struct Figures
    {
        double planSeconds = 0;
        qint64 planRows = 0;
        double referenceSeconds = 0;
        qint64 referenceRows = 0;
        double bulkSeconds = 0;
    };

    PlanBench(const QString &serverProgram, QSqlDatabase db, const QString &url,
        const DemoScale &scale, int runs);

    // Throws std::exception subclasses with a clear message.
    Figures run();

private:
    QString grantPassword();
    double timePlan(rpc::Client &client, qint64 *plan, qint64 *list);
    void deletePlan(rpc::Client &client, qint64 plan, qint64 list);
    double timeReference(qint64 *rows);
    double timeBulkWrite(qint64 plan);

    QString m_serverProgram;
    QSqlDatabase m_db;
    QString m_url;
    DemoScale m_scale;
    int m_runs;
    QDate m_first;
    QDate m_last;
};
