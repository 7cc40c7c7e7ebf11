#include "server/WorkerDatabase.h"

#include "server/ServerLog.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <thread>

namespace {

// Shared by all threads, because Qt's connection names are unique across the whole process.
std::atomic<int> connectionCount { 0 };

// Removes the thread's connection when the thread ends.
struct ThreadConnection
{
    QString name;

    void drop()
    {
        if (name.isEmpty())
            return;
        // The false keeps Qt from opening the connection just to close it. The temporary handle is
        // gone before removeDatabase(), which needs that no copy is left.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
    ~ThreadConnection() { drop(); }
};

thread_local ThreadConnection threadConnection;
thread_local quint64 commitCount = 0;

// How often a database that cannot be reached is tried again.
constexpr int reconnectMs = 100;

PGconn *postgresHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Reads what the server sent unasked, without waiting: a server that went
// away has closed the socket, and the connection then reports itself bad.
bool serverWentAway(const QSqlDatabase &db)
{
    PGconn *connection = postgresHandle(db);
    if (!connection)
        return false;
    return PQconsumeInput(connection) == 0 || PQstatus(connection) == CONNECTION_BAD;
}

QSqlDatabase openOnce(const DatabaseUrl &url)
{
    const QString name = QStringLiteral("krd-server-worker-%1").arg(++connectionCount);
    QSqlDatabase db = url.open(name);
    threadConnection.name = name;
    qCDebug(lcServer).noquote() << "worker connection" << name << "opened to" << url.redacted();
    return db;
}

} // namespace

QSqlDatabase WorkerDatabase::connection(const DatabaseUrl &url, int waitMs)
{
    if (!threadConnection.name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(threadConnection.name, false);
        if (db.isOpen() && !serverWentAway(db))
            return db;
        db = QSqlDatabase();
        threadConnection.drop();
    }
    QElapsedTimer waited;
    waited.start();
    for (bool told = false;; told = true) {
        try {
            QSqlDatabase db = openOnce(url);
            if (told)
                qCInfo(lcServer).noquote()
                    << "the database is reachable again after" << waited.elapsed() << "ms";
            return db;
        } catch (const std::exception &e) {
            if (waited.elapsed() + reconnectMs > waitMs)
                throw;
            if (!told)
                qCInfo(lcServer).noquote()
                    << "waiting up to" << waitMs << "ms for the database:" << e.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(reconnectMs));
    }
}

bool WorkerDatabase::lost()
{
    if (threadConnection.name.isEmpty())
        return false;
    const QSqlDatabase db = QSqlDatabase::database(threadConnection.name, false);
    if (!db.isOpen())
        return true;
    PGconn *connection = postgresHandle(db);
    return connection && PQstatus(connection) == CONNECTION_BAD;
}

void WorkerDatabase::drop()
{
    threadConnection.drop();
}

quint64 WorkerDatabase::commits()
{
    return commitCount;
}

void WorkerDatabase::countCommit()
{
    ++commitCount;
}
