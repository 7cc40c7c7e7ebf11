/*
 * Deletes plans and product lists, either one by number for the operator who owns it or all those
 * past an age. The delete by number removes the header first, with the operator in its condition,
 * and goes on to the detail tables only when a header row went. The delete by age works the other
 * way round, because it finds the detail rows through their headers. Each public function holds a
 * single write transaction, so headers and details go together or stay together.
 */
#include "server/rdmPesqConsProd/PlanPurge.h"

#include "server/SqlStatement.h"
#include "server/WriteTransaction.h"
#include "server/rdmPesqConsProd/PlanRequestLedger.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Deletes the header of table `header` and the rows of tables `rows` that
// share number `number` in column `key`, when the header belongs to the operator.
bool deleteOwned(QSqlDatabase db, const QString &header, const QStringList &rows,
    const QString &key, qint64 number, const QString &operatorCode)
{
    WriteTransaction transaction(db);
    SqlStatement owner(
        db, QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND CDOPERADOR = ?").arg(header, key));
    // The delete is also the ownership test: an unknown number and another operator's number both
    // affect no row and give false.
    owner.bind(number).bind(operatorCode).exec();
    if (owner.rowsAffected() <= 0)
        return false; // the transaction rolls back: nothing was changed
    for (const QString &table : rows) {
        SqlStatement detail(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key));
        detail.bind(number).exec();
    }
    transaction.commit();
    return true;
}

// Opens no transaction, so the caller must hold one around the whole series of deletes.
int deleteOlder(QSqlDatabase db, const QString &header, const QStringList &rows, const QString &key,
    const QDateTime &cutoff)
{
    // Details go before headers: with the headers gone, the subselect would find no numbers and
    // the detail rows would stay behind.
    for (const QString &table : rows) {
        SqlStatement detail(db,
            QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %3 WHERE DTCRIACAO < ?)")
                .arg(table, key, header));
        detail.bind(cutoff).exec();
    }
    SqlStatement headers(db, QStringLiteral("DELETE FROM %1 WHERE DTCRIACAO < ?").arg(header));
    headers.bind(cutoff).exec();
    return headers.rowsAffected();
}

// The tables that hold a plan's rows.
QStringList planTables()
{
    // Both ways of deleting a plan take their detail tables from this list.
    return { QStringLiteral("CONSPLAN"), QStringLiteral("CONSPLANPROD"),
        QStringLiteral("CONSPLANALFA"), QStringLiteral("CONSPLANSERV"),
        QStringLiteral("CONSPLANSERVALFA") };
}

} // namespace

bool PlanPurge::deletePlan(QSqlDatabase db, qint64 planNumber, const QString &operatorCode)
{
    return deleteOwned(db, QStringLiteral("CONSPLANCAB"), planTables(),
        QStringLiteral("NRCONSPLAN"), planNumber, operatorCode);
}

bool PlanPurge::deleteProductList(QSqlDatabase db, qint64 listNumber, const QString &operatorCode)
{
    return deleteOwned(db, QStringLiteral("LISTAPRODCAB"), { QStringLiteral("LISTAPROD") },
        QStringLiteral("NRLISTAPROD"), listNumber, operatorCode);
}

int purgeAbandonedPlans(QSqlDatabase db, int hours)
{
    // Zero or negative hours count as 1, a cutoff 3600 seconds back; the 64-bit product keeps
    // large values of hours from overflowing an int.
    const QDateTime cutoff
        = QDateTime::currentDateTimeUtc().addSecs(-3600 * qint64(std::max(hours, 1)));
    WriteTransaction transaction(db);
    const int plans = deleteOlder(
        db, QStringLiteral("CONSPLANCAB"), planTables(), QStringLiteral("NRCONSPLAN"), cutoff);
    deleteOlder(db, QStringLiteral("LISTAPRODCAB"), { QStringLiteral("LISTAPROD") },
        QStringLiteral("NRLISTAPROD"), cutoff);
    PlanRequestLedger::purgeOlder(db, cutoff);
    transaction.commit();
    return plans;
}
