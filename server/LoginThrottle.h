#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Failed logins counted in the database (LOGINFALHA), per operator code and
// per client address, so that every server on the database sees them. After
// a few failures the next attempt must wait, twice as long after each
// further failure up to a cap; after `lockAfter` failures the key is locked
// for `lockMinutes`. An attempt inside a wait or a lock is refused without
// looking at the password. A successful login clears both keys.
class LoginThrottle
{
public:
    struct Policy
    {
        int freeFailures = 2; // failures that cost no wait
        int firstWaitMsecs = 1000; // wait after the first failure beyond the free ones
        int maxWaitMsecs = 30000;
        int lockAfter = 10; // failures of one operator that lock it
        int addressLockAfter = 30; // failures from one address that lock it
        int lockMinutes = 15;
    };

    enum class Verdict { Allowed, Waiting, Locked };

    explicit LoginThrottle(const Policy &policy);

    // Whether an attempt for `operatorCode` from `address` may be checked now.
    Verdict check(QSqlDatabase db, const QString &operatorCode, const QString &address) const;
    // Counts a failure for both keys. True when one of them is now locked.
    bool failed(QSqlDatabase db, const QString &operatorCode, const QString &address) const;
    void succeeded(QSqlDatabase db, const QString &operatorCode, const QString &address) const;

    // The wait after `failures` failures (0 while they are free).
    qint64 waitMsecs(int failures) const;

    // Removes counts untouched for a day (housekeeping). Returns how many.
    static int purgeStale(QSqlDatabase db);

private:
    Verdict verdictOf(QSqlDatabase db, const QString &key, const QDateTime &now) const;
    bool count(QSqlDatabase db, const QString &key, int lockAfter, const QDateTime &now) const;

    const Policy m_policy;
};
