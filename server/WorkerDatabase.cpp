/*
 * Keeps one named Qt connection in thread-local storage, so no locking is needed between workers.
 * connection() opens or reuses it, lost() asks the driver about it, and drop() or the thread's end
 * removes it.
 */
#include "server/WorkerDatabase.h"

#include "server/ServerLog.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <libpq-fe.h>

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

} // namespace

QSqlDatabase WorkerDatabase::connection(const DatabaseUrl &url)
{
    if (!threadConnection.name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(threadConnection.name, false);
        if (db.isOpen())
            return db;
        // Lets go of the local copy before the connection is removed.
        db = QSqlDatabase();
        threadConnection.drop();
    }
    const QString name = QStringLiteral("krd-server-worker-%1").arg(++connectionCount);
    QSqlDatabase db = url.open(name);
    // Set only after open() has succeeded, so a throw leaves the thread without a connection.
    threadConnection.name = name;
    qCDebug(lcServer).noquote() << "worker connection" << name << "opened to" << url.redacted();
    return db;
}

bool WorkerDatabase::lost()
{
    if (threadConnection.name.isEmpty())
        return false;
    const QSqlDatabase db = QSqlDatabase::database(threadConnection.name, false);
    if (!db.isOpen())
        return true;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Other drivers have no PGconn handle to ask, so their open connections count as alive.
    if (qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    return !connection || PQstatus(connection) == CONNECTION_BAD;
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
