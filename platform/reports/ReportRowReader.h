#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <memory>

// The rows of a report's main query, read ahead on a thread and a connection
// of their own (a clone of the caller's), so that the thread that lays them
// out (the GUI thread) never waits inside the database: it waits for rows in
// slices as short as it likes and does its own work in between.
//
// PostgreSQL reads through a server-side cursor (DECLARE ... NO SCROLL CURSOR
// in a read-only transaction, values bound as parameters, FETCH of 128 rows
// and then 2 048), which is planned for its first rows, without JIT; SQLite
// through a forward-only query with the pt-BR collation installed. At most a
// few thousand rows wait to be taken. interrupt(), from any thread, stops the
// statement on the server at once (PQcancel, sqlite3_interrupt) and the read
// ends failed; the destructor interrupts a read still running and waits for
// its thread.
class ReportRowReader
{
public:
    // `values` by the spelling of each placeholder of `sql` (":NAME").
    ReportRowReader(const QSqlDatabase &db, const QString &queryName, const QString &sql,
        const QVariantMap &values);
    ~ReportRowReader();
    ReportRowReader(const ReportRowReader &) = delete;
    ReportRowReader &operator=(const ReportRowReader &) = delete;

    // Waits at most `ms` for the query's columns or its failure; true when
    // either is there.
    bool waitOpened(int ms);
    QStringList fields() const;

    // Appends the rows read so far to `rows`, waiting at most `ms` for one;
    // false when none came (see atEnd()).
    bool take(std::deque<QVariantList> &rows, int ms);
    // The read is over (every row taken, or failed, or interrupted).
    bool atEnd() const;
    // Whether `rows` rows wait to be taken, or the read has ended.
    bool ready(qsizetype rows) const;
    // Why the read failed ("A consulta ... falhou: ..."), empty when it did not.
    QString failure() const;

    void interrupt();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
