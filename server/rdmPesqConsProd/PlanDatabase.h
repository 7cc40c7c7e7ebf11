#pragma once

#include "db/DbError.h"
#include "server/rdmPesqConsProd/PlanRowWriter.h"

#include <QByteArrayList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string_view>

// The consumption plan's own access to its connection, through the engine's
// client library under the Qt connection (QSqlDriver::handle()): Qt SQL turns
// every value into a QVariant, which costs about a microsecond a value, and
// has no bulk path, while a plan reads a few hundred thousand input rows and
// writes as many plan rows. SQLite gets prepared statements and multi-row
// inserts; PostgreSQL gets cursors and COPY.
//
// The object borrows the connection: it must not outlive it, is used on the
// connection's thread only, and no Qt query of the same connection may be
// active (unfinished) while one of its calls runs. Statements take "?"
// placeholders (never inside literals), each bound to one text value.
// Every failure throws DbError naming the statement.
class PlanDatabase
{
public:
    // The write lock could not be had before the connection's busy timeout
    // (SQLite, when other writers held the database all that time).
    class Busy : public DbError
    {
    public:
        using DbError::DbError;
    };

    // One row of a select, valid during the handler's call only.
    class Row
    {
    public:
        virtual ~Row() = default;
        // The text of a column (UTF-8); empty for NULL.
        virtual std::string_view text(int column) const = 0;
        // An integer column; throws DbError when it is not a whole number.
        virtual qint64 integer(int column) const = 0;
        // A NUMERIC(15, 4) column in ten-thousandths (see PlanQuantity);
        // throws DbError when it is not a number in that range.
        virtual qint64 quantity(int column) const = 0;

    protected:
        // `value`, the text of `column`, as a whole number; throws DbError
        // when it is not one.
        static qint64 wholeNumber(std::string_view value, const QString &column);
        // Throws DbError: `value` of `column` is no quantity of NUMERIC(15, 4).
        [[noreturn]] static void notAQuantity(std::string_view value, const QString &column);
    };
    using RowHandler = std::function<void(const Row &)>;

    enum class Mode {
        Reading, // one consistent snapshot for several selects; writes nothing
        Writing // the plan's write transaction
    };

    // Ends the transaction on every exit: commit() commits, the destructor
    // rolls back what was not committed.
    class Transaction
    {
    public:
        Transaction(PlanDatabase &database, Mode mode);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        PlanDatabase &m_database;
        bool m_open = false;
    };

    // For a QSQLITE or QPSQL connection; throws DbError for any other.
    static std::unique_ptr<PlanDatabase> forConnection(QSqlDatabase db);
    virtual ~PlanDatabase() = default;

    // True when the engine lets one writer at a time into the whole database
    // (SQLite): another plan's write transaction then waits for ours anyway.
    bool hasSingleWriter() const { return m_engine.singleWriter; }

    // Runs `sql` with `parameters` bound in order and calls `each` for every
    // row, in the order the engine returns them; rows are fetched a batch at
    // a time, so memory does not grow with the result. Runs inside an open
    // Transaction.
    virtual void select(
        const QString &sql, const QByteArrayList &parameters, const RowHandler &each)
        = 0;

    // A bulk writer of rows into `table` (columns in the order the writer
    // takes the cells), inside the open write transaction.
    virtual std::unique_ptr<PlanRowWriter> writer(const QString &table, const QStringList &columns)
        = 0;

    // Outside any transaction: refreshes the query planner's statistics of
    // `columns` of `table` from a small sample, in a transaction of its own
    // that waits a few seconds at most for its lock. Rows just written under
    // a new key are otherwise unknown to the statistics, and a query on them
    // is planned as if they were a handful. Why it gave up or failed when it
    // did (nothing else is affected then), empty otherwise. The SQLite
    // databases here keep no planner statistics: nothing to do.
    virtual QString refreshStatistics(const QString &table, const QStringList &columns);

    // The engine's server process of this connection (PostgreSQL's backend
    // pid), for the record of who runs a plan; 0 where there is none.
    virtual qint64 backendProcess() const { return 0; }

    // What stops a statement of this connection that runs now, from another
    // thread (the statement then fails with DbError); nothing when none runs.
    // Valid while this object lives.
    virtual std::function<void()> interrupter() = 0;

protected:
    // What sets the engines apart in their transactions.
    struct Engine
    {
        const char *beginReading; // the statement that opens the reading snapshot
        const char *beginWriting; // the statement that opens the write transaction
        bool singleWriter;
    };
    explicit PlanDatabase(const Engine &engine)
        : m_engine(engine)
    { }

    // The statement on one line, shortened, for error messages.
    static QString shortened(const QString &sql);

    // Runs a statement without parameters (BEGIN, COMMIT, ...). Throws Busy
    // when the write lock cannot be had.
    virtual void run(const char *sql) = 0;
    // Rolls back what is open, if anything.
    void rollback() noexcept;

private:
    Engine m_engine;
};
