#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// Writes many rows into one table fast, inside the caller's transaction.
//
// MultiRow: one prepared "INSERT ... VALUES (?, ...), (?, ...), ..." statement
// of many rows, re-executed with new values (SQLite, and PostgreSQL).
// ArrayUnnest (PostgreSQL only): one statement per batch that inserts
// "SELECT * FROM unnest(CAST(? AS type[]), ...)", each column bound as one
// array parameter. Values are always bound, never spliced into the SQL.
class BulkInserter
{
public:
    enum class Method { MultiRow, ArrayUnnest };
    enum class Type { Text, Integer, Decimal, Date };

    struct Column
    {
        QString name;
        Type type;
    };

    BulkInserter(
        QSqlDatabase db, const QString &table, const std::vector<Column> &columns, Method method);
    ~BulkInserter();
    BulkInserter(const BulkInserter &) = delete;
    BulkInserter &operator=(const BulkInserter &) = delete;

    // Queues one row; `values` holds one value per column, in column order.
    // Writes a batch when enough rows are queued. Throws DbError.
    void add(std::initializer_list<QVariant> values);
    // Writes what is queued. Must be called before committing.
    void finish();
    qint64 rowCount() const { return m_rows; }

private:
    QString multiRowStatement(int rows) const;
    QString unnestStatement() const;
    void flush();
    void flushMultiRow();
    void flushUnnest();
    void exec(QSqlQuery &query);

    QSqlDatabase m_db;
    QString m_table;
    std::vector<Column> m_columns;
    Method m_method;
    int m_batchRows;
    std::vector<QVariant> m_values; // MultiRow: queued values, row by row
    std::vector<QString> m_arrays; // ArrayUnnest: one array literal under construction per column
    int m_queued = 0;
    qint64 m_rows = 0;
    std::unique_ptr<QSqlQuery> m_fullBatch;
};
