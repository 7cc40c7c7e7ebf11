#include "server/PurgeSchedule.h"

#include "server/ServerLog.h"

#include <QSqlDatabase>
#include <utility>

PurgeSchedule::PurgeSchedule(
    const DatabaseUrl &url, int hours, QList<PurgeJob> jobs, int intervalMinutes, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_hours(hours)
    , m_jobs(std::move(jobs))
    , m_connectionName(QStringLiteral("krd-server-purge"))
{
    m_timer.setInterval(intervalMinutes * 60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &PurgeSchedule::purge);
}

PurgeSchedule::~PurgeSchedule()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void PurgeSchedule::start()
{
    purge();
    m_timer.start();
}

void PurgeSchedule::purge()
{
    for (const PurgeJob &job : std::as_const(m_jobs)) {
        try {
            const int removed = job.run(connection(), m_hours);
            if (removed > 0)
                qCInfo(lcServer).noquote()
                    << "purged" << removed << job.what << "older than" << m_hours << "hours";
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << "purge of" << job.what << "failed:" << e.what();
        }
    }
}

QSqlDatabase PurgeSchedule::connection()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            return db;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    return m_url.open(m_connectionName);
}
