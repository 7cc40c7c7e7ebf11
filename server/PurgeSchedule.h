#pragma once

#include "platform/data/DatabaseUrl.h"
#include "server/ServerModule.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

// Runs the purge jobs on a connection of its own: once when started, then
// every `interval` on the thread that owns it (the server's main thread,
// which only waits for signals otherwise). Several servers on one PostgreSQL
// database take turns: a turn runs only under the database's advisory lock
// purgeLockKey, and a server that does not get it skips its turn. A failed
// job is logged and tried again at the next turn on a new connection; it
// never stops the server.
class PurgeSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIntervalMinutes = 10;
    static constexpr qint64 purgeLockKey = 806300001;

    PurgeSchedule(const DatabaseUrl &url, int hours, QList<PurgeJob> jobs,
        int intervalMinutes = defaultIntervalMinutes, QObject *parent = nullptr);
    ~PurgeSchedule() override;

    // Purges now and starts the timer.
    void start();

private:
    void purge();
    QSqlDatabase connection(); // opened on first use, again when found closed
    bool takeTurn(QSqlDatabase db);
    void dropConnection(QSqlDatabase &db);

    DatabaseUrl m_url;
    int m_hours;
    QList<PurgeJob> m_jobs;
    QString m_connectionName;
    QTimer m_timer;
};
