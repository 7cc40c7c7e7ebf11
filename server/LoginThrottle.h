#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Failed logins counted in the database (LOGINFALHA), so that every server
// on the database sees them. A password is checked only after a claim: one
// statement per key that counts the attempt as a failure in advance and
// refuses it while the key waits or is locked, so that attempts arriving at
// once on any number of workers and servers never get more checks than the
// policy allows. After a few failures the next attempt must wait, twice as
// long after each further failure up to a cap; the failure that reaches
// `lockAfter` locks the key for `lockMinutes`, and the first attempt after
// the lock starts the count anew. A successful login clears its keys.
//
// Keys, after the device-cookie scheme: a client that shows a device
// cookie of the operator it logs in as is counted under that device alone,
// so that guesses from elsewhere never shut it out; any other attempt is
// counted under the operator (for untrusted clients) and under its address.
class LoginThrottle
{
public:
    struct Policy
    {
        int freeFailures = 2; // failures that cost no wait
        int firstWaitMsecs = 1000; // wait after the first failure beyond the free ones
        int maxWaitMsecs = 30000;
        int lockAfter = 10; // failures of one operator (or device) that lock it
        int addressLockAfter = 30; // failures from one address that lock it
        int lockMinutes = 15;
    };

    // One login attempt: who, from where, and the device it was made on
    // (the hash of a valid device cookie of the operator, or empty).
    struct Attempt
    {
        QString operatorCode;
        QString address;
        QString device;
    };

    explicit LoginThrottle(const Policy &policy);

    // A claimed password check: the keys it counts under, with the count
    // each reached.
    struct Claim
    {
        QStringList keys;
        QList<int> lockAfter;
        QList<int> counts;
    };
    // Claims a password check for the attempt. False, counting nothing, when
    // one of its keys waits or is locked.
    bool claim(QSqlDatabase db, const Attempt &attempt, Claim *claim) const;
    // The claimed check failed: sets the wait or the lock it earns. True when
    // one of its keys is now locked.
    bool failed(QSqlDatabase db, const Claim &claim) const;
    // The claimed check succeeded: its keys start anew.
    void succeeded(QSqlDatabase db, const Claim &claim) const;

    // The wait after `failures` failures (0 while they are free).
    qint64 waitMsecs(int failures) const;

    // Removes counts untouched for a day (housekeeping). Returns how many.
    static int purgeStale(QSqlDatabase db);

private:
    int claimKey(QSqlDatabase db, const QString &key, int lockAfter, const QDateTime &now) const;
    int claimKeyWhenFree(QSqlDatabase db, const QString &key, int lockAfter) const;
    void unclaimKey(QSqlDatabase db, const QString &key) const;

    const Policy m_policy;
};
