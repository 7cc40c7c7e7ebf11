#include "server/LoginThrottle.h"

#include "server/SqlStatement.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <chrono>
#include <thread>

namespace {

// The column is 80 wide; operator codes, addresses and device hashes fit.
QString operatorKey(const QString &operatorCode)
{
    // Codes that agree in their first 40 characters share one count.
    return QStringLiteral("operador:") + operatorCode.left(40);
}

QString addressKey(const QString &address)
{
    return QStringLiteral("endereco:") + address.left(60);
}

QString deviceKey(const QString &device)
{
    return QStringLiteral("dispositivo:") + device.left(64);
}

constexpr int inFlightWaitMs = 5000;
constexpr int inFlightPollMs = 50;

// A timestamp as either engine gives it back: a QDateTime, or SQLite's text.
QDateTime readTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    when.setTimeSpec(Qt::UTC);
    return when;
}

} // namespace

LoginThrottle::LoginThrottle(const Policy &policy)
    : m_policy(policy)
{ }

qint64 LoginThrottle::waitMsecs(int failures) const
{
    const int beyond = failures - m_policy.freeFailures;
    if (beyond <= 0)
        return 0;
    // With the default policy, 5 failures are 3 beyond the free ones, so 1000 doubles twice to
    // 4000; 8 failures reach 32000, cut to 30000. The loop stops at the cap, so a large count
    // cannot overflow the wait.
    qint64 wait = m_policy.firstWaitMsecs;
    for (int i = 1; i < beyond && wait < m_policy.maxWaitMsecs; ++i)
        wait *= 2;
    return qMin<qint64>(wait, m_policy.maxWaitMsecs);
}

// Counts one attempt under `key` unless the key waits, is locked, or has
// as many attempts counted as lock it (their checks still running). One
// statement, so that attempts at once are counted one after another by the
// database itself. A lock that has ended, or a count whose last attempt is
// older than a lock lasts, starts anew at 1. Returns the count, 0 when
// refused.
int LoginThrottle::claimKey(
    QSqlDatabase db, const QString &key, int lockAfter, const QDateTime &now) const
{
    const QDateTime stale = now.addSecs(-60 * qint64(m_policy.lockMinutes));
    SqlStatement upsert(db,
        QStringLiteral(
            "INSERT INTO LOGINFALHA (DSCHAVE, NRFALHAS, DTULTIMA, DTLIBERACAO, IDBLOQUEIO)"
            " VALUES (?, 1, ?, ?, 'N')"
            " ON CONFLICT (DSCHAVE) DO UPDATE SET"
            " NRFALHAS = CASE WHEN LOGINFALHA.IDBLOQUEIO = 'S' OR LOGINFALHA.DTULTIMA < ?"
            " THEN 1 ELSE LOGINFALHA.NRFALHAS + 1 END,"
            " IDBLOQUEIO = 'N', DTULTIMA = EXCLUDED.DTULTIMA"
            " WHERE LOGINFALHA.DTLIBERACAO <= EXCLUDED.DTULTIMA"
            " AND (LOGINFALHA.IDBLOQUEIO = 'S' OR LOGINFALHA.DTULTIMA < ?"
            " OR LOGINFALHA.NRFALHAS < ?)"
            " RETURNING NRFALHAS"));
    // A new key waits for nothing: its release lies in the past, also for
    // attempts whose own time was taken a moment earlier.
    QSqlQuery &counted
        = upsert.bind(key).bind(now).bind(stale).bind(stale).bind(stale).bind(lockAfter).exec();
    const int count = counted.next() ? counted.value(0).toInt() : 0;
    counted.finish();
    return count;
}

// A key that refuses only because as many checks as lock it are still
// running (logins at once) is claimed again once they end, for up to
// inFlightWaitMs: a right password among them clears the count, wrong
// ones lock the key.
int LoginThrottle::claimKeyWhenFree(QSqlDatabase db, const QString &key, int lockAfter) const
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const int count = claimKey(db, key, lockAfter, now);
        if (count > 0 || waited.elapsed() >= inFlightWaitMs)
            return count;
        SqlStatement read(
            db, QStringLiteral("SELECT DTLIBERACAO FROM LOGINFALHA WHERE DSCHAVE = ?"));
        QSqlQuery &row = read.bind(key).exec();
        if (row.next() && readTime(row.value(0)) > now)
            return 0; // it waits or is locked
        row.finish();
        std::this_thread::sleep_for(std::chrono::milliseconds(inFlightPollMs));
    }
}

void LoginThrottle::unclaimKey(QSqlDatabase db, const QString &key) const
{
    SqlStatement undo(db,
        QStringLiteral(
            "UPDATE LOGINFALHA SET NRFALHAS = NRFALHAS - 1 WHERE DSCHAVE = ? AND NRFALHAS > 0"));
    undo.bind(key).exec();
}

bool LoginThrottle::claim(QSqlDatabase db, const Attempt &attempt, Claim *claim) const
{
    *claim = Claim();
    if (!attempt.device.isEmpty()) {
        claim->keys = { deviceKey(attempt.device) };
        claim->lockAfter = { m_policy.lockAfter };
    } else {
        claim->keys = { operatorKey(attempt.operatorCode), addressKey(attempt.address) };
        claim->lockAfter = { m_policy.lockAfter, m_policy.addressLockAfter };
    }
    for (qsizetype i = 0; i < claim->keys.size(); ++i) {
        const int count = claimKeyWhenFree(db, claim->keys.at(i), claim->lockAfter.at(i));
        if (count == 0) {
            for (qsizetype j = 0; j < i; ++j)
                unclaimKey(db, claim->keys.at(j));
            return false;
        }
        claim->counts.append(count);
    }
    return true;
}

bool LoginThrottle::failed(QSqlDatabase db, const Claim &claim) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime lockRelease = now.addSecs(60 * qint64(m_policy.lockMinutes));
    bool locked = false;
    for (qsizetype i = 0; i < claim.keys.size(); ++i) {
        // Checks end in any order: a wait never shortens a later one, and
        // whichever failure finds the count at the limit sets the lock.
        const qint64 wait = waitMsecs(claim.counts.at(i));
        const QDateTime release = wait > 0 ? now.addMSecs(wait) : now.addDays(-1);
        SqlStatement update(db,
            QStringLiteral("UPDATE LOGINFALHA SET"
                           " DTLIBERACAO = CASE WHEN NRFALHAS >= ? THEN ?"
                           " WHEN DTLIBERACAO < ? THEN ? ELSE DTLIBERACAO END,"
                           " IDBLOQUEIO = CASE WHEN NRFALHAS >= ? THEN 'S' ELSE IDBLOQUEIO END"
                           " WHERE DSCHAVE = ?"
                           " RETURNING IDBLOQUEIO"));
        const int limit = claim.lockAfter.at(i);
        QSqlQuery &row = update.bind(limit)
                             .bind(lockRelease)
                             .bind(release)
                             .bind(release)
                             .bind(limit)
                             .bind(claim.keys.at(i))
                             .exec();
        locked = (row.next() && row.value(0).toString() == QLatin1String("S")) || locked;
        row.finish();
    }
    return locked;
}

void LoginThrottle::succeeded(QSqlDatabase db, const Claim &claim) const
{
    for (const QString &key : claim.keys) {
        SqlStatement clear(db, QStringLiteral("DELETE FROM LOGINFALHA WHERE DSCHAVE = ?"));
        clear.bind(key).exec();
    }
}

int LoginThrottle::purgeStale(QSqlDatabase db)
{
    // The second condition keeps a row whose lock still runs, even when lockMinutes spans more
    // than a day.
    SqlStatement purge(
        db, QStringLiteral("DELETE FROM LOGINFALHA WHERE DTULTIMA < ? AND DTLIBERACAO < ?"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    purge.bind(now.addDays(-1)).bind(now).exec();
    return purge.rowsAffected();
}
