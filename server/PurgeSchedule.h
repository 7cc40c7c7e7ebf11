#pragma once

#include "platform/data/DatabaseUrl.h"
#include "server/ServerModule.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

// Runs the purge jobs on a connection of its own: once when started, then
// every `interval` on the thread that owns it (the server's main thread,
// which only waits for signals otherwise). Several servers on one database
// take turns: a server purges only while it holds the turn "expurgo" of
// TURNOSERV, for at most turnSeconds, and one that does not get it skips its
// purge. A failed
// job is logged and tried again at the next turn on a new connection; it
// never stops the server.
class PurgeSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIntervalMinutes = 10;
    // A turn held longer (by a server that died under it) is free again.
    static constexpr int turnSeconds = 5 * 60;
    static QString purgeTurn() { return QStringLiteral("expurgo"); }

    // `server` names this server in the turns (serverInstanceName()).
    PurgeSchedule(const DatabaseUrl &url, const QString &server, int hours, QList<PurgeJob> jobs,
        int intervalMinutes = defaultIntervalMinutes, QObject *parent = nullptr);
    ~PurgeSchedule() override;

    // Purges now and starts the timer.
    void start();

private:
    void purge();
    QSqlDatabase connection(); // opened on first use, again when found closed
    bool takeTurn(QSqlDatabase db);
    void endTurn(QSqlDatabase db);
    void dropConnection(QSqlDatabase &db);

    DatabaseUrl m_url;
    QString m_server;
    int m_hours;
    QList<PurgeJob> m_jobs;
    QString m_connectionName;
    QTimer m_timer;
};
