/*
 * Calls purgeAbandonedPlans from a timer, on a named connection kept open between runs. The first
 * purge runs inside start, before the timer is armed, and a std::exception from a run ends in the
 * log, so the timer goes on. Use and destroy the object on one thread, since a Qt SQL connection
 * belongs to the thread that opened it.
 */
#include "server/PlanPurgeSchedule.h"

#include "server/PlanPurge.h"
#include "server/ServerLog.h"

#include <QSqlDatabase>

PlanPurgeSchedule::PlanPurgeSchedule(
    const DatabaseUrl &url, int hours, int intervalMinutes, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_hours(hours)
    , m_connectionName(QStringLiteral("krd-server-purge"))
{
    m_timer.setInterval(intervalMinutes * 60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &PlanPurgeSchedule::purge);
}

PlanPurgeSchedule::~PlanPurgeSchedule()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void PlanPurgeSchedule::start()
{
    purge();
    m_timer.start();
}

void PlanPurgeSchedule::purge()
{
    try {
        const int plans = purgeAbandonedPlans(connection(), m_hours);
        if (plans > 0)
            qCInfo(lcServer) << "purged" << plans << "abandoned plans older than" << m_hours
                             << "hours";
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "purge of abandoned plans failed:" << e.what();
    }
}

QSqlDatabase PlanPurgeSchedule::connection()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            return db;
        // The handle is emptied first because removeDatabase expects no live copy of the
        // connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    return m_url.open(m_connectionName);
}
