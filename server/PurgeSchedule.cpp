/*
 * Runs a list of purge jobs in order, over a named connection kept between runs. Each run opens or
 * reuses the connection, claims a row of TURNOSERV, runs the jobs and releases the row; without
 * the row it ends early. After a failed claim or job the connection is dropped, so the next run
 * opens a fresh one. Everything happens on one thread, to which the Qt SQL connection is tied.
 */
#include "server/PurgeSchedule.h"

#include "server/ServerLog.h"
#include "server/SqlStatement.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <stdexcept>
#include <utility>

PurgeSchedule::PurgeSchedule(const DatabaseUrl &url, const QString &server, int hours,
    QList<PurgeJob> jobs, int intervalMinutes, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_server(server)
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
            qCInfo(lcServer) << "purge skipped: another server has the purge turn";
            return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "purge not started:" << e.what();
        dropConnection(db);
        return;
    }
    bool failed = false;
    for (const PurgeJob &job : std::as_const(m_jobs)) {
        // Each job has its own try, so a failure does not keep the later jobs from running.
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
    // The turn is given back first, while the connection still exists.
    endTurn(db);
    // A connection that failed may be a lost one: the next turn opens a new one.
    if (failed)
        dropConnection(db);
}

// The turn is a row of TURNOSERV that names its server until it expires:
// each statement below is atomic on both engines, so of two servers that try
// at once one only gets it; the turn of a server that died expires by itself.
bool PurgeSchedule::takeTurn(QSqlDatabase db)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime until = now.addSecs(turnSeconds);
    // Matches when this server still holds the turn or the holder's time has passed. With 300
    // seconds, a turn taken at 12:00:00 refuses another server at 12:03:00 and yields to it after
    // 12:05:00.
    SqlStatement renew(db,
        QStringLiteral("UPDATE TURNOSERV SET DSSERVIDOR = ?, DTVALIDADE = ?"
                       " WHERE CDTURNO = ? AND (DSSERVIDOR = ? OR DTVALIDADE < ?)"));
    renew.bind(m_server).bind(until).bind(purgeTurn()).bind(m_server).bind(now).exec();
    if (renew.rowsAffected() == 1)
        return true;
    // Reached when the row is missing or held by another server; the conflict clause turns the
    // second case into zero rows instead of an error.
    SqlStatement first(db,
        QStringLiteral("INSERT INTO TURNOSERV (CDTURNO, DSSERVIDOR, DTVALIDADE) VALUES (?, ?, ?)"
                       " ON CONFLICT DO NOTHING"));
    first.bind(purgeTurn()).bind(m_server).bind(until).exec();
    return first.rowsAffected() == 1;
}

void PurgeSchedule::endTurn(QSqlDatabase db)
{
    try {
        // The row stays and only its expiry moves to now. The server condition spares a turn that
        // another server took over after this one expired.
        SqlStatement end(db,
            QStringLiteral(
                "UPDATE TURNOSERV SET DTVALIDADE = ? WHERE CDTURNO = ? AND DSSERVIDOR = ?"));
        end.bind(QDateTime::currentDateTimeUtc()).bind(purgeTurn()).bind(m_server).exec();
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "purge turn not ended (it expires by itself):" << e.what();
    }
}

// Takes the handle by reference because the caller's own copy must be emptied before
// removeDatabase, which expects none in use.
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
