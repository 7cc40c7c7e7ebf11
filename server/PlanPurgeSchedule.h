#pragma once

#include "platform/data/DatabaseUrl.h"

#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

// Runs purgeAbandonedPlans on a connection of its own: once when started,
// then every `interval` on the thread that owns it (the server's main
// thread, which only waits for signals otherwise). A failed purge is logged
// and tried again at the next turn; it never stops the server.
class PlanPurgeSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIntervalMinutes = 10;

    PlanPurgeSchedule(const DatabaseUrl &url, int hours,
        int intervalMinutes = defaultIntervalMinutes, QObject *parent = nullptr);
    ~PlanPurgeSchedule() override;

    // Purges now and starts the timer.
    void start();

private:
    void purge();
    QSqlDatabase connection(); // opened on first use, again when found closed

    DatabaseUrl m_url;
    int m_hours;
    QString m_connectionName;
    QTimer m_timer;
};
