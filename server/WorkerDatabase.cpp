#include "server/WorkerDatabase.h"

#include "server/ServerLog.h"

#include <atomic>

namespace {

std::atomic<int> connectionCount { 0 };

// Removes the thread's connection when the thread ends.
struct ThreadConnection
{
    QString name;

    void drop()
    {
        if (name.isEmpty())
            return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
    ~ThreadConnection() { drop(); }
};

thread_local ThreadConnection threadConnection;

} // namespace

QSqlDatabase WorkerDatabase::connection(const DatabaseUrl &url)
{
    if (!threadConnection.name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(threadConnection.name, false);
        if (db.isOpen())
            return db;
        db = QSqlDatabase();
        threadConnection.drop();
    }
    const QString name = QStringLiteral("krd-server-worker-%1").arg(++connectionCount);
    QSqlDatabase db = url.open(name);
    threadConnection.name = name;
    qCDebug(lcServer).noquote() << "worker connection" << name << "opened to" << url.redacted();
    return db;
}
