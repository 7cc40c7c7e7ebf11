#pragma once

#include "platform/reports/krdreports_export.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ReportDefinition;
class ReportRunControl;
class TParams;

// The rows of a report's first query, read one at a time, and the first row
// of each further query by the query's name (upper case).
//
// Every ":NAME" of a query must be a parameter the report declares; its value
// from `params` is bound (never spliced), converted to the declared type: a
// blank text is null for integer, float and date parameters, and a date takes
// "dd/MM/yyyy" or ISO. Field names are the result columns in upper case, made
// unique ("X", "X_1"); values are as the driver gives them.
//
// The further queries run at once on `db`. The first query is read forward
// only: on SQLite on `db` itself; on PostgreSQL through a server-side cursor
// (DECLARE ... CURSOR, fetched a batch at a time) in a read-only transaction
// on a connection of the cursor's own (a clone of `db`, closed with the
// cursor). PostgreSQL plans a cursor for its first rows, so an ordered report
// streams from an index where a plain query would sort every row before the
// first; and other statements may run on `db` while a cursor is open. A
// cursor belongs to the thread that created it (Qt's rule for connections).
//
// Throws ReportError naming the query and the cause (a failing statement, an
// undeclared or ill-typed parameter, no open connection, no query at all),
// and ReportCancelled from next() when the run's control is cancelled.
class KRDREPORTS_EXPORT ReportCursor
{
public:
    ReportCursor(const ReportDefinition &def, const TParams &params, const QSqlDatabase &db,
        ReportRunControl *control = nullptr);
    ~ReportCursor();
    ReportCursor(const ReportCursor &) = delete;
    ReportCursor &operator=(const ReportCursor &) = delete;

    const QStringList &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // any letter case; -1 when absent
    const QHash<QString, QVariantMap> &lookups() const { return m_lookups; }

    // The next row (one value per field); false after the last one.
    bool next(QVariantList &row);
    qint64 rowsRead() const { return m_rowsRead; }

    // Cursors alive in the process: what the engine still holds of queries.
    static int openCount();

private:
    void openMain(const ReportDefinition &def, const TParams &params, const QSqlDatabase &db);
    void declareCursor(const QSqlDatabase &db, const QString &sql, const TParams &values);
    void fetchBatch();
    bool nextRow();
    void releaseConnection();

    QString m_mainName;
    QString m_ownConnection; // empty when reading on the caller's connection
    QSqlQuery m_query;
    QStringList m_fields;
    QHash<QString, QVariantMap> m_lookups;
    ReportRunControl *m_control = nullptr;
    qint64 m_rowsRead = 0;
    qint64 m_batchRows = 0; // PostgreSQL: rows read of the batch fetched last
    qint64 m_batchWanted = 0; // PostgreSQL: the rows that batch asked for
    bool m_atEnd = false;
};
