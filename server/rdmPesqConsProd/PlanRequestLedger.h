#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The consumption plans asked for with a request id, as REQUISICAOSERV holds
// them for every server on the database (see the table in db/Schema.cpp).
// Each function is one statement, atomic on both engines, run in whatever
// transaction the connection has open; each throws DbError when the database
// fails.
namespace PlanRequestLedger {

// A request of one session: the hash of its token and the caller's id, with
// the signature of the call it names (its method and arguments), so that
// the id sent again with another call is told apart.
struct Key
{
    QString session;
    QString requestId;
    QString signature;
    bool isNull() const { return session.isEmpty(); }
};
// Null when the call has no session or no valid request id.
Key keyOf(const QString &token, const QString &requestId);

enum class State { Absent, Running, Finished, Cancelled };

struct Entry
{
    State state = State::Absent;
    QString server; // the server that runs it
    qint64 backend = 0; // and its engine backend (PostgreSQL), else 0
    qint64 plan = 0; // once finished
    qint64 list = 0;
    QString signature; // of the call recorded; empty for a cancel that came first
};

Entry find(QSqlDatabase db, const Key &key);

// Records the request as running on `server` (its engine backend
// `backend`); false when the key is known already, which is left as it was.
// Throws PlanDatabase::Busy when SQLite stayed locked by other writers.
bool insertRunning(QSqlDatabase db, const Key &key, const QString &server, qint64 backend);
// Takes a request over that `owner` still runs, when it stopped refreshing
// it before `staleBefore` (a server that died under it); false when it is
// not so.
bool takeOver(QSqlDatabase db, const Key &key, const QString &owner, const QString &server,
    qint64 backend, const QDateTime &staleBefore);
// True when PostgreSQL has no backend `backend` any more: the connection of
// the server that ran a request is gone. False on SQLite.
bool backendGone(QSqlDatabase db, qint64 backend);
// Marks this server's running request alive now; nothing while SQLite is
// locked by a writer (the next refresh does).
void refresh(QSqlDatabase db, const Key &key, const QString &server);
// Running on `server` to finished with the plan's numbers; false when it was
// cancelled first. Written in the plan's own write transaction.
bool finish(QSqlDatabase db, const Key &key, const QString &server, qint64 plan, qint64 list);

// Deletes this server's record of a running request that ends without a
// plan (refused, failed): sent again, it is made anew.
void forget(QSqlDatabase db, const Key &key, const QString &server);

// Marks the request cancelled and returns what it was before: a running one
// is stopped by its server, a finished one is undone by the caller. A key not
// known yet is recorded cancelled, so that its call ends as soon as it comes.
Entry cancel(QSqlDatabase db, const Key &key);

// Deletes the requests recorded before `cutoff`; returns how many.
int purgeOlder(QSqlDatabase db, const QDateTime &cutoff);

} // namespace PlanRequestLedger
