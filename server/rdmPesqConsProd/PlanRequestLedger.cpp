#include "server/rdmPesqConsProd/PlanRequestLedger.h"

#include "platform/rpc/RequestRegistry.h"
#include "server/SessionAuthenticator.h"
#include "server/SqlStatement.h"
#include "server/rdmPesqConsProd/PlanDatabase.h"

namespace PlanRequestLedger {

namespace {

// These letters are what IDSITUACAO stores. They must agree with stateOf and with the 'E', 'F' and
// 'C' written directly into the statements below. Absent means there is no row, so it has no
// letter of its own.
QChar letterOf(State state)
{
    switch (state) {
    case State::Running:
        return u'E';
    case State::Finished:
        return u'F';
    case State::Cancelled:
        return u'C';
    case State::Absent:
        break;
    }
    return u' ';
}

// The inverse of letterOf; any other text, an empty one included, reads as Absent.
State stateOf(const QString &letter)
{
    if (letter == QLatin1String("E"))
        return State::Running;
    if (letter == QLatin1String("F"))
        return State::Finished;
    if (letter == QLatin1String("C"))
        return State::Cancelled;
    return State::Absent;
}

// UTC keeps the instants written by servers in different time zones comparable, which the
// staleness test in takeOver depends on.
QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

// Running → `to` when it is still `from`: one statement, so that of two
// servers that race for the same row one only wins.
bool move(QSqlDatabase db, const Key &key, State from, State to)
{
    SqlStatement update(db,
        QStringLiteral("UPDATE REQUISICAOSERV SET IDSITUACAO = ?"
                       " WHERE CDTOKENHASH = ? AND IDREQUISICAO = ? AND IDSITUACAO = ?"));
    // Values are bound in the order of the question marks: the new state, the key, then the state
    // the row must still have.
    update.bind(QString(letterOf(to))).bind(key.session).bind(key.requestId);
    update.bind(QString(letterOf(from))).exec();
    return update.rowsAffected() == 1;
}

} // namespace

Key keyOf(const QString &token, const QString &requestId)
{
    if (token.isEmpty() || !rpc::RequestRegistry::isValidId(requestId))
        return {};
    return Key { SessionAuthenticator::tokenHash(token), requestId, QString() };
}

Entry find(QSqlDatabase db, const Key &key)
{
    SqlStatement select(db,
        QStringLiteral("SELECT IDSITUACAO, DSSERVIDOR, NRBACKEND, NRCONSPLAN, NRLISTAPROD,"
                       " DSASSINATURA FROM REQUISICAOSERV"
                       " WHERE CDTOKENHASH = ? AND IDREQUISICAO = ?"));
    QSqlQuery &row = select.bind(key.session).bind(key.requestId).exec();
    Entry entry;
    if (!row.next())
        return entry;
    entry.state = stateOf(row.value(0).toString());
    entry.server = row.value(1).toString();
    entry.backend = row.value(2).toLongLong();
    entry.plan = row.value(3).toLongLong();
    entry.list = row.value(4).toLongLong();
    entry.signature = row.value(5).toString();
    return entry;
}

bool insertRunning(QSqlDatabase db, const Key &key, const QString &server, qint64 backend)
{
    const QDateTime at = now();
    SqlStatement insert(db,
        QStringLiteral("INSERT INTO REQUISICAOSERV (CDTOKENHASH, IDREQUISICAO, IDSITUACAO,"
                       " DSSERVIDOR, NRBACKEND, DTCRIACAO, DTVIVO, DSASSINATURA)"
                       " VALUES (?, ?, 'E', ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"));
    insert.bind(key.session).bind(key.requestId).bind(server).bind(backend).bind(at).bind(at);
    insert.bind(key.signature);
    if (!insert.execUnlessBusy())
        throw PlanDatabase::Busy(QStringLiteral("the plan request was not recorded: the database"
                                                " stayed locked by other writers"));
    return insert.rowsAffected() == 1;
}

bool takeOver(QSqlDatabase db, const Key &key, const QString &owner, const QString &server,
    qint64 backend, const QDateTime &staleBefore)
{
    // The owner and the age are tested again inside the update, so a refresh that came in between
    // keeps the row with its owner. Of two servers taking over, the second finds DSSERVIDOR and
    // DTVIVO already changed and matches nothing. With staleBefore at 10:00:00, a row marked at
    // 09:59:59 is taken and one marked at 10:00:00 is not.
    SqlStatement update(db,
        QStringLiteral("UPDATE REQUISICAOSERV SET DSSERVIDOR = ?, NRBACKEND = ?, DTVIVO = ?"
                       " WHERE CDTOKENHASH = ? AND IDREQUISICAO = ? AND IDSITUACAO = 'E'"
                       " AND DSSERVIDOR = ? AND DTVIVO < ?"));
    update.bind(server).bind(backend).bind(now()).bind(key.session).bind(key.requestId);
    update.bind(owner).bind(staleBefore).exec();
    return update.rowsAffected() == 1;
}

bool backendGone(QSqlDatabase db, qint64 backend)
{
    // Zero stands for no recorded backend, so nothing can be concluded from it. False therefore
    // means "not shown to be gone", not "alive".
    if (backend <= 0 || db.driverName() != QLatin1String("QPSQL"))
        return false;
    SqlStatement select(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"));
    QSqlQuery &row = select.bind(backend).exec();
    return row.next() && row.value(0).toLongLong() == 0;
}

void refresh(QSqlDatabase db, const Key &key, const QString &server)
{
    // The tests on state and server keep a server that has lost the request, to a cancellation or
    // a takeover, from marking it alive again.
    SqlStatement update(db,
        QStringLiteral("UPDATE REQUISICAOSERV SET DTVIVO = ? WHERE CDTOKENHASH = ?"
                       " AND IDREQUISICAO = ? AND IDSITUACAO = 'E' AND DSSERVIDOR = ?"));
    update.bind(now()).bind(key.session).bind(key.requestId).bind(server);
    update.execUnlessBusy(); // a plan that writes holds SQLite: marked at the next round
}

bool finish(QSqlDatabase db, const Key &key, const QString &server, qint64 plan, qint64 list)
{
    SqlStatement update(db,
        QStringLiteral("UPDATE REQUISICAOSERV SET IDSITUACAO = 'F', NRCONSPLAN = ?,"
                       " NRLISTAPROD = ? WHERE CDTOKENHASH = ? AND IDREQUISICAO = ?"
                       " AND IDSITUACAO = 'E' AND DSSERVIDOR = ?"));
    update.bind(plan).bind(list).bind(key.session).bind(key.requestId).bind(server).exec();
    // False also when another server took the request over or the row was deleted; the plan's
    // numbers are then not recorded.
    return update.rowsAffected() == 1;
}

void forget(QSqlDatabase db, const Key &key, const QString &server)
{
    // Only a running row is deleted: a cancelled one must stay, or the same request sent again
    // would run.
    SqlStatement remove(db,
        QStringLiteral("DELETE FROM REQUISICAOSERV WHERE CDTOKENHASH = ? AND IDREQUISICAO = ?"
                       " AND IDSITUACAO = 'E' AND DSSERVIDOR = ?"));
    remove.bind(key.session).bind(key.requestId).bind(server).exec();
}

Entry cancel(QSqlDatabase db, const Key &key)
{
    // A request moves on only from running to finished or cancelled: a few
    // rounds settle any race with the server that runs it.
    for (int round = 0; round < 4; ++round) {
        // Read afresh in each round, since a failed move or insert means the row changed after the
        // last look.
        const Entry entry = find(db, key);
        switch (entry.state) {
        case State::Cancelled:
            return entry;
        case State::Running:
        case State::Finished:
            // The move succeeds only from the state just read. If the request was found running
            // but finishes before the update, no row matches, and the next round finds it
            // finished, cancels it and returns the plan's numbers to the caller.
            if (move(db, key, entry.state, State::Cancelled))
                return entry;
            break;
        case State::Absent: {
            const QDateTime at = now();
            SqlStatement insert(db,
                QStringLiteral("INSERT INTO REQUISICAOSERV (CDTOKENHASH, IDREQUISICAO,"
                               " IDSITUACAO, DSSERVIDOR, NRBACKEND, DTCRIACAO, DTVIVO)"
                               " VALUES (?, ?, 'C', '', 0, ?, ?) ON CONFLICT DO NOTHING"));
            // No server runs this request, hence the empty name and backend 0. The row makes a
            // later insertRunning for the same key return false.
            insert.bind(key.session).bind(key.requestId).bind(at).bind(at).exec();
            if (insert.rowsAffected() == 1)
                return entry;
            break;
        }
        }
    }
    return Entry {}; // it kept changing under us: nothing was cancelled
}

int purgeOlder(QSqlDatabase db, const QDateTime &cutoff)
{
    // Age alone decides, whatever the state, so the cutoff must lie further back than a plan can
    // still be running.
    SqlStatement purge(db, QStringLiteral("DELETE FROM REQUISICAOSERV WHERE DTCRIACAO < ?"));
    purge.bind(cutoff).exec();
    return purge.rowsAffected();
}

} // namespace PlanRequestLedger
