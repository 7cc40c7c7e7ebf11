#pragma once

#include "platform/data/DatabaseUrl.h"
#include "platform/rpc/CallCancellation.h"
#include "server/rdmPesqConsProd/PlanRequestLedger.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The consumption plans of this server that carry a request id, kept in
// REQUISICAOSERV so that no server of the database has to be the one that
// ran a plan to know of it:
//  - a plan is claimed before it runs and finished in its own write
//    transaction, so that a request sent again (a client that lost the
//    answer, a server that died before answering) gets the plan already
//    written instead of a second one;
//  - Server.Cancel on any server marks the request cancelled; a finished
//    plan is deleted then, a running one is stopped by the server that runs
//    it: a thread of this server looks at its running requests every
//    pollMs and cancels those marked, which costs the plans nothing;
//  - the same thread marks the running requests alive every refreshSeconds;
//    one not refreshed for staleSeconds belongs to a server that is gone,
//    and a request sent again takes it over, at once when its server is known
//    to be gone (its process on this host, its PostgreSQL backend).
// Thread-safe; the database calls run on the caller's connection.
class SharedPlanRequests
{
public:
    static constexpr int pollMs = 200;
    static constexpr int refreshSeconds = 5;
    static constexpr int staleSeconds = 30;

    SharedPlanRequests(const DatabaseUrl &url, const QString &server);
    ~SharedPlanRequests();
    SharedPlanRequests(const SharedPlanRequests &) = delete;
    SharedPlanRequests &operator=(const SharedPlanRequests &) = delete;

    struct Claim
    {
        enum class Kind {
            Run, // recorded as running here: compute it, then finish() and release()
            Answered, // finished before: answer with plan and list
            Cancelled, // cancelled before or while it waited
            OtherCall // the request id names another call: refused
        } kind
            = Kind::Run;
        qint64 plan = 0;
        qint64 list = 0;
    };
    // Before the plan runs. A request that runs elsewhere is waited for
    // (until it ends, its server is found gone, or `cancellation` is
    // cancelled).
    Claim claim(QSqlDatabase db, const PlanRequestLedger::Key &key, qint64 backend,
        const std::shared_ptr<rpc::CallCancellation> &cancellation);
    // In the plan's write transaction; false when a cancel came first.
    bool finish(QSqlDatabase db, const PlanRequestLedger::Key &key, qint64 plan, qint64 list);
    // The claimed plan ended, however it did. One that did not finish (a
    // refusal, a failure) leaves no record: the request may be made anew.
    void release(QSqlDatabase db, const PlanRequestLedger::Key &key);

    // Server.Cancel of the request's own session: true when it stopped a
    // running plan or deleted a finished one (of `operatorCode`).
    bool cancel(QSqlDatabase db, const PlanRequestLedger::Key &key, const QString &operatorCode);

private:
    static QString mapKey(const PlanRequestLedger::Key &key);
    bool runsHere(const PlanRequestLedger::Key &key);
    bool takeOverFrom(QSqlDatabase db, const PlanRequestLedger::Key &key,
        const PlanRequestLedger::Entry &entry, qint64 backend);
    void watch();
    void lookAtRunning(bool refresh);
    QSqlDatabase watchConnection();

    DatabaseUrl m_url;
    QString m_server;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_stopping = false;
    struct Running
    {
        PlanRequestLedger::Key key;
        std::shared_ptr<rpc::CallCancellation> cancellation;
        bool finished = false;
    };
    QHash<QString, Running> m_running;
    std::thread m_thread;
};
