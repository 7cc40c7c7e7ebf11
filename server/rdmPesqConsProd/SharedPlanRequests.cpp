#include "server/rdmPesqConsProd/SharedPlanRequests.h"

#include "server/ServerInstance.h"
#include "server/ServerLog.h"
#include "server/rdmPesqConsProd/PlanPurge.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <chrono>
#include <utility>
#include <vector>

using PlanRequestLedger::Key;
using PlanRequestLedger::State;

namespace {

// Qt ties a connection to the thread that opened it, so the watching thread opens, uses and drops
// this one itself.
const QString watchConnectionName = QStringLiteral("krd-server-plan-requests");

void dropWatchConnection()
{
    if (QSqlDatabase::contains(watchConnectionName)) {
        // The temporary handle is gone before removeDatabase runs, which Qt requires; the false
        // argument keeps a closed connection from being reopened just to close it.
        QSqlDatabase::database(watchConnectionName, false).close();
        QSqlDatabase::removeDatabase(watchConnectionName);
    }
}

QDateTime staleBefore()
{
    return QDateTime::currentDateTimeUtc().addSecs(-SharedPlanRequests::staleSeconds);
}

} // namespace

// The thread starts in the initializer list and uses the other members at once, so m_thread must
// stay the last member declared.
SharedPlanRequests::SharedPlanRequests(const DatabaseUrl &url, const QString &server)
    : m_url(url)
    , m_server(server)
    , m_thread([this] { watch(); })
{ }

SharedPlanRequests::~SharedPlanRequests()
{
    {
        // Setting the flag under the lock keeps the watcher from missing the wake-up between its
        // test and its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_woken.notify_all();
    m_thread.join();
}

QString SharedPlanRequests::mapKey(const Key &key)
{
    return key.session + QLatin1Char('/') + key.requestId;
}

bool SharedPlanRequests::runsHere(const Key &key)
{
    std::lock_guard lock(m_mutex);
    return m_running.contains(mapKey(key));
}

SharedPlanRequests::Claim SharedPlanRequests::claim(QSqlDatabase db, const Key &key, qint64 backend,
    const std::shared_ptr<rpc::CallCancellation> &cancellation)
{
    bool mine = PlanRequestLedger::insertRunning(db, key, m_server, backend);
    bool waitLogged = false;
    while (!mine) {
        const PlanRequestLedger::Entry entry = PlanRequestLedger::find(db, key);
        if (!entry.signature.isEmpty() && entry.signature != key.signature)
            return Claim { Claim::Kind::OtherCall };
        if (entry.state == State::Finished)
            return Claim { Claim::Kind::Answered, entry.plan, entry.list };
        if (entry.state == State::Cancelled)
            return Claim { Claim::Kind::Cancelled };
        if (entry.state == State::Absent) {
            mine = PlanRequestLedger::insertRunning(db, key, m_server, backend);
            continue;
        }
        // Left running by an earlier attempt of this very server (its
        // connection was lost under it), or by a server that is gone.
        if ((entry.server == m_server && !runsHere(key)) || takeOverFrom(db, key, entry, backend)) {
            mine = true;
            break;
        }
        if (!std::exchange(waitLogged, true))
            qCInfo(lcServer).noquote() << "plan request" << key.requestId << "runs on"
                                       << entry.server << "- waiting for its answer";
        if (cancellation->waitFor(pollMs))
            return Claim { Claim::Kind::Cancelled };
    }
    {
        std::lock_guard lock(m_mutex);
        m_running.insert(mapKey(key), Running { key, cancellation });
    }
    m_woken.notify_all();
    return Claim {};
}

// A server known to be gone (its process on this host, its PostgreSQL
// backend) is taken over at once; any other once it stopped refreshing.
bool SharedPlanRequests::takeOverFrom(
    QSqlDatabase db, const Key &key, const PlanRequestLedger::Entry &entry, qint64 backend)
{
    const bool gone
        = serverInstanceGone(entry.server) || PlanRequestLedger::backendGone(db, entry.backend);
    const QDateTime before = gone ? QDateTime::currentDateTimeUtc().addDays(1) : staleBefore();
    if (!PlanRequestLedger::takeOver(db, key, entry.server, m_server, backend, before))
        return false;
    if (entry.server != m_server)
        qCWarning(lcServer).noquote()
            << "plan request" << key.requestId << "taken over from" << entry.server
            << (gone ? "(that server is gone)" : "(that server stopped refreshing it)");
    return true;
}

bool SharedPlanRequests::finish(QSqlDatabase db, const Key &key, qint64 plan, qint64 list)
{
    // The ledger decides between finishing and cancelling. On false the map entry stays
    // unfinished, so release will forget the record.
    if (!PlanRequestLedger::finish(db, key, m_server, plan, list))
        return false;
    std::lock_guard lock(m_mutex);
    const auto it = m_running.find(mapKey(key));
    if (it != m_running.end())
        it->finished = true;
    return true;
}

void SharedPlanRequests::release(QSqlDatabase db, const Key &key)
{
    bool finished = false;
    {
        std::lock_guard lock(m_mutex);
        // A key missing from the map yields a default entry, which counts as unfinished.
        finished = m_running.take(mapKey(key)).finished;
    }
    if (finished)
        return;
    // The caller runs this from a destructor, where an escaping exception would end the process.
    try {
        PlanRequestLedger::forget(db, key, m_server);
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote()
            << "plan request" << key.requestId << "left as running; it ages out:" << e.what();
    }
}

bool SharedPlanRequests::cancel(QSqlDatabase db, const Key &key, const QString &operatorCode)
{
    // The entry describes the state before this cancel, which decides what is left to do.
    const PlanRequestLedger::Entry was = PlanRequestLedger::cancel(db, key);
    if (was.state == State::Running) {
        std::shared_ptr<rpc::CallCancellation> here;
        {
            std::lock_guard lock(m_mutex);
            // Null when the plan runs on another server; that server's watcher then finds the
            // mark.
            here = m_running.value(mapKey(key)).cancellation;
        }
        if (here)
            here->cancel();
        return true;
    }
    if (was.state != State::Finished)
        return false;
    // The caller gave the plan up after it was written: its answer was lost
    // or came too late.
    PlanPurge::deletePlan(db, was.plan, operatorCode);
    PlanPurge::deleteProductList(db, was.list, operatorCode);
    qCInfo(lcServer) << "plan" << was.plan << "and list" << was.list << "removed: cancelled";
    return true;
}

void SharedPlanRequests::watch()
{
    QDeadlineTimer nextRefresh { std::chrono::seconds(refreshSeconds) };
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_running.isEmpty()) {
            // With nothing running the thread sleeps without a timeout and does not query the
            // database.
            m_woken.wait(lock, [this] { return m_stopping || !m_running.isEmpty(); });
            continue;
        }
        // An early or spurious wake-up merely brings the next look forward, so no condition is
        // needed.
        m_woken.wait_for(lock, std::chrono::milliseconds(pollMs));
        if (m_stopping)
            break;
        const bool refresh = nextRefresh.hasExpired();
        if (refresh)
            nextRefresh.setRemainingTime(std::chrono::seconds(refreshSeconds));
        // lookAtRunning locks the same mutex, which is not recursive, and its queries must not
        // hold up claims and releases.
        lock.unlock();
        lookAtRunning(refresh);
        lock.lock();
    }
    lock.unlock();
    dropWatchConnection();
}

// Cancels the plans running here that a cancel on another server marked.
void SharedPlanRequests::lookAtRunning(bool refresh)
{
    // The copies share ownership of the cancellations, so they stay valid if a plan is released
    // during the look.
    std::vector<Running> running;
    {
        std::lock_guard lock(m_mutex);
        for (const Running &entry : std::as_const(m_running))
            running.push_back(entry);
    }
    try {
        QSqlDatabase db = watchConnection();
        for (const Running &entry : running) {
            if (entry.cancellation->isCancelled())
                continue;
            if (PlanRequestLedger::find(db, entry.key).state == State::Cancelled) {
                qCInfo(lcServer).noquote()
                    << "plan request" << entry.key.requestId << "cancelled through another server";
                entry.cancellation->cancel();
            } else if (refresh) {
                PlanRequestLedger::refresh(db, entry.key, m_server);
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "running plan requests not looked at:" << e.what();
        // The failed connection is discarded, so the next look opens a new one.
        dropWatchConnection();
    }
}

QSqlDatabase SharedPlanRequests::watchConnection()
{
    if (QSqlDatabase::contains(watchConnectionName)) {
        QSqlDatabase db = QSqlDatabase::database(watchConnectionName, false);
        if (db.isOpen())
            return db;
    }
    dropWatchConnection();
    QSqlDatabase db = m_url.open(watchConnectionName);
    // A look never waits long behind a plan's write transaction: it comes
    // again within pollMs.
    if (m_url.engine() == DatabaseUrl::Engine::SQLite)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 250"));
    return db;
}
