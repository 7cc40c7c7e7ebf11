#pragma once

#include "platform/reports/krdreports_export.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>

class ReportDefinition;
class ReportRowReader;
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
// The further queries run at once on `db`. The first query is read ahead on
// a thread and a connection of its own (ReportRowReader: a clone of `db`,
// closed with the cursor; on PostgreSQL a server-side cursor, planned for its
// first rows, so an ordered report streams from an index where a plain query
// would sort every row before the first). The caller's thread never waits
// inside the database: it waits for rows in slices of 20 ms and steps the
// run's control between them (Reading, the rows read so far), so a progress
// callback may keep the GUI alive and a cancel stops the query on the server
// at once. A query that gives no row for waitLimit() (5 minutes unless set)
// is stopped and fails with a message that says so. A cursor belongs to the
// thread that created it.
//
// Throws ReportError naming the query and the cause (a failing statement, an
// undeclared or ill-typed parameter, no open connection, no query at all,
// the wait limit), and ReportCancelled from the constructor and next() when
// the run's control is cancelled.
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
    // Whether `rows` rows (or the end) can be read without waiting.
    bool rowsReady(qsizetype rows) const;

    // Called between two slices of a wait for rows, after the run's control
    // is stepped: a preview processes its events there. It may throw (a
    // ReportError stops the read on the server and ends it).
    void setWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

    // The longest a query may go without giving a row, for every cursor.
    static void setWaitLimit(int ms);
    static int waitLimit();

    // Cursors alive in the process: what the engine still holds of queries.
    static int openCount();

private:
    void openMain(const ReportDefinition &def, const TParams &params, const QSqlDatabase &db);
    void waited();
    bool nextRow(QVariantList &row);

    QString m_mainName;
    std::unique_ptr<ReportRowReader> m_reader; // gone once the last row is read
    std::deque<QVariantList> m_rows; // taken from the reader, not yet read
    QElapsedTimer m_waiting;
    QStringList m_fields;
    QHash<QString, QVariantMap> m_lookups;
    ReportRunControl *m_control = nullptr;
    std::function<void()> m_waitHook;
    qint64 m_rowsRead = 0;
    bool m_atEnd = false;
};
