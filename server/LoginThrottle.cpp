/*
 * Keeps failed logins as rows of LOGINFALHA and turns those rows into a verdict on the next
 * attempt. A caller asks check first, which only reads, and then reports the outcome through
 * failed or succeeded. Each attempt concerns two rows, one for the operator and one for the
 * address, kept apart by a key prefix. The release time in a row decides whether an attempt
 * passes; the S or N flag only tells a lock from a wait.
 */
#include "server/LoginThrottle.h"

#include "server/SqlStatement.h"

#include <QSqlQuery>

namespace {

// The column is 80 wide; operator codes and addresses are far shorter.
QString operatorKey(const QString &operatorCode)
{
    // Codes that agree in their first 40 characters share one count.
    return QStringLiteral("operador:") + operatorCode.left(40);
}

QString addressKey(const QString &address)
{
    return QStringLiteral("endereco:") + address.left(60);
}

// A timestamp as either engine gives it back: a QDateTime, or SQLite's text.
QDateTime readTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    // A null or text that does not parse gives an invalid time, which verdictOf treats as no wait.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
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

LoginThrottle::Verdict LoginThrottle::verdictOf(
    QSqlDatabase db, const QString &key, const QDateTime &now) const
{
    SqlStatement read(db,
        QStringLiteral(
            "SELECT NRFALHAS, DTLIBERACAO, IDBLOQUEIO FROM LOGINFALHA WHERE DSCHAVE = ?"));
    QSqlQuery &row = read.bind(key).exec();
    if (!row.next())
        return Verdict::Allowed;
    const QDateTime release = readTime(row.value(1));
    // An expired lock lets the attempt through although its flag is still S. The count stays too,
    // so one more failure locks the key again.
    if (!release.isValid() || release <= now)
        return Verdict::Allowed;
    return row.value(2).toString() == QLatin1String("S") ? Verdict::Locked : Verdict::Waiting;
}

LoginThrottle::Verdict LoginThrottle::check(
    QSqlDatabase db, const QString &operatorCode, const QString &address) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Verdict byOperator = verdictOf(db, operatorKey(operatorCode), now);
    const Verdict byAddress = verdictOf(db, addressKey(address), now);
    if (byOperator == Verdict::Locked || byAddress == Verdict::Locked)
        return Verdict::Locked;
    if (byOperator == Verdict::Waiting || byAddress == Verdict::Waiting)
        return Verdict::Waiting;
    return Verdict::Allowed;
}

bool LoginThrottle::count(
    QSqlDatabase db, const QString &key, int lockAfter, const QDateTime &now) const
{
    // One statement, so that servers counting the same key at once never
    // lose a failure.
    SqlStatement upsert(db,
        QStringLiteral(
            "INSERT INTO LOGINFALHA (DSCHAVE, NRFALHAS, DTULTIMA, DTLIBERACAO, IDBLOQUEIO)"
            " VALUES (?, 1, ?, ?, 'N')"
            " ON CONFLICT (DSCHAVE) DO UPDATE SET NRFALHAS = LOGINFALHA.NRFALHAS + 1,"
            " DTULTIMA = EXCLUDED.DTULTIMA"
            " RETURNING NRFALHAS"));
    QSqlQuery &counted = upsert.bind(key).bind(now).bind(now).exec();
    const int failures = counted.next() ? counted.value(0).toInt() : 1;
    // Ends the result set of RETURNING before the next statement runs on this connection.
    counted.finish();
    const bool locks = failures >= lockAfter;
    const QDateTime release = locks ? now.addSecs(qint64(m_policy.lockMinutes) * 60)
                                    : now.addMSecs(waitMsecs(failures));
    SqlStatement update(db,
        QStringLiteral("UPDATE LOGINFALHA SET DTLIBERACAO = ?, IDBLOQUEIO = ? WHERE DSCHAVE = ?"));
    update.bind(release).bind(locks ? QStringLiteral("S") : QStringLiteral("N")).bind(key).exec();
    return locks;
}

bool LoginThrottle::failed(
    QSqlDatabase db, const QString &operatorCode, const QString &address) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both keys are counted before the results are combined, so a locked operator does not keep
    // the address from being counted.
    const bool operatorLocked = count(db, operatorKey(operatorCode), m_policy.lockAfter, now);
    const bool addressLocked = count(db, addressKey(address), m_policy.addressLockAfter, now);
    return operatorLocked || addressLocked;
}

void LoginThrottle::succeeded(
    QSqlDatabase db, const QString &operatorCode, const QString &address) const
{
    SqlStatement clear(db, QStringLiteral("DELETE FROM LOGINFALHA WHERE DSCHAVE IN (?, ?)"));
    clear.bind(operatorKey(operatorCode)).bind(addressKey(address)).exec();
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
