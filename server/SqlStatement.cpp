/*
 * Wraps a Qt query so that a failure in preparing or running it becomes an exception. The
 * constructor prepares, bind() adds values from left to right and can be chained, and exec()
 * returns the query for reading rows.
 */
#include "server/SqlStatement.h"

#include "db/DbError.h"

#include <QSqlDriver>
#include <QSqlError>

namespace {

QString shortened(const QString &sql)
{
    // Keeps messages to one line of at most 160 characters: 157 and three dots.
    const QString oneLine = sql.simplified();
    return oneLine.size() > 160 ? oneLine.left(157) + QStringLiteral("...") : oneLine;
}

} // namespace

SqlStatement::SqlStatement(QSqlDatabase db, const QString &sql)
    : m_sql(sql)
    , m_query(db)
{
    // Rows can then be read only once, from first to last, which spares the driver from keeping
    // those already passed.
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw DbError(QStringLiteral("cannot prepare \"%1\": %2")
                          .arg(shortened(sql), m_query.lastError().text()));
}

SqlStatement &SqlStatement::bind(const QVariant &value)
{
    m_query.addBindValue(value);
    return *this;
}

QSqlQuery &SqlStatement::exec()
{
    if (!m_query.exec())
        throw DbError(
            QStringLiteral("\"%1\" failed: %2").arg(shortened(m_sql), m_query.lastError().text()));
    return m_query;
}

bool SqlStatement::execUnlessBusy()
{
    if (m_query.exec())
        return true;
    // SQLITE_BUSY and SQLITE_LOCKED
    const QString code = m_query.lastError().nativeErrorCode();
    if (m_query.driver()->dbmsType() == QSqlDriver::SQLite
        && (code == QLatin1String("5") || code == QLatin1String("6")))
        return false;
    // For other errors the statement is run a second time, so that exec() builds the DbError;
    // should it succeed now, the result is true.
    exec();
    return true;
}

void SqlStatement::run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DbError(
            QStringLiteral("\"%1\" failed: %2").arg(shortened(sql), query.lastError().text()));
}
