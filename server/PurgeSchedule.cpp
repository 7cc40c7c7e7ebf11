#include "server/PurgeSchedule.h"

#include "server/ServerLog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>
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
    QSqlDatabase db;
    try {
        db = connection();
        if (!takeTurn(db)) {
            qCInfo(lcServer) << "purge skipped: another server holds the purge lock";
            return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "purge not started:" << e.what();
        dropConnection(db);
        return;
    }
    bool failed = false;
    for (const PurgeJob &job : std::as_const(m_jobs)) {
        try {
            const int removed = job.run(db, m_hours);
            if (removed > 0)
                qCInfo(lcServer).noquote()
                    << "purged" << removed << job.what << "older than" << m_hours << "hours";
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << "purge of" << job.what << "failed:" << e.what();
            failed = true;
        }
    }
    QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(purgeLockKey));
    // A connection that failed may be a lost one: the next turn opens a new one.
    if (failed)
        dropConnection(db);
}

bool PurgeSchedule::takeTurn(QSqlDatabase db)
{
    if (m_url.engine() != DatabaseUrl::Engine::PostgreSQL)
        return true;
    QSqlQuery lock(db);
    if (!lock.exec(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(purgeLockKey))
        || !lock.next())
        throw std::runtime_error(QStringLiteral("cannot take the purge lock: %1")
                                     .arg(lock.lastError().text())
                                     .toStdString());
    return lock.value(0).toBool();
}

void PurgeSchedule::dropConnection(QSqlDatabase &db)
{
    db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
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
