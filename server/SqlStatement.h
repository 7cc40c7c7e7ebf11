#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// One prepared SQL statement with positional parameters ("?"), bound in
// order. Every failure throws DbError naming the statement and the driver's
// message, so callers read straight through without checking each step.
// Values always travel as bound parameters, never inside the SQL text.
class SqlStatement
{
public:
    SqlStatement(QSqlDatabase db, const QString &sql);

    SqlStatement &bind(const QVariant &value);
    // Runs the statement with the values bound so far; the query is then
    // positioned before its first row.
    QSqlQuery &exec();
    // As exec(), but false instead of a DbError when SQLite found the
    // database locked by other writers for the whole busy timeout.
    bool execUnlessBusy();
    // Rows changed by the last exec().
    int rowsAffected() const { return m_query.numRowsAffected(); }

    // Runs a statement that takes no parameters (BEGIN, COMMIT, ...).
    static void run(QSqlDatabase db, const QString &sql);

private:
    QString m_sql;
    QSqlQuery m_query;
};
