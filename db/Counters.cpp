/*
 * Adds one to a counter row and reads the new value back from the same UPDATE, so no separate
 * SELECT is needed.
 */
#include "db/Counters.h"

#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

qint64 Counters::takeNext(QSqlDatabase db, const char *name)
{
    const QString counter = QString::fromLatin1(name);
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "UPDATE CONTADOR SET NRULTIMO = NRULTIMO + 1 WHERE NMCONTADOR = ? RETURNING NRULTIMO"));
    query.addBindValue(counter);
    if (!query.exec())
        throw DbError(QStringLiteral("cannot take the next number of counter %1: %2")
                          .arg(counter, query.lastError().text()));
    // An UPDATE that matches no row still succeeds; only the empty result reveals it.
    if (!query.next())
        throw DbError(QStringLiteral("counter %1 is missing from table CONTADOR").arg(counter));
    return query.value(0).toLongLong();
}
