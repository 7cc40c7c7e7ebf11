#include "server/rdmPesqConsProd/PostgresPlanDatabase.h"

#include "server/rdmPesqConsProd/PlanQuantity.h"

#include <charconv>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int rowsPerFetch = 10000;
// Bytes of COPY data handed to libpq at a time.
constexpr size_t copyChunk = 256 * 1024;

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString errorOf(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// Fails unless `result` has status `expected`.
Result checked(PGconn *connection, PGresult *raw, ExecStatusType expected, const QString &shown)
{
    // Taken into ownership before the test, so that a failed result is freed when the exception
    // leaves. A null result, which libpq gives when it has no memory or cannot send the command,
    // counts as a failure.
    Result result(raw);
    if (!result || PQresultStatus(result.get()) != expected)
        throw DbError(QStringLiteral("\"%1\" failed: %2").arg(shown, errorOf(connection)));
    return result;
}

// A window onto one row of a result it does not own. The texts it returns point into that result
// and die with it, so a row handler must copy what it wants to keep beyond the call.
class PostgresRow final : public PlanDatabase::Row
{
public:
    void point(PGresult *result, int row)
    {
        m_result = result;
        m_row = row;
    }

    std::string_view text(int column) const override
    {
        // libpq gives an empty string for an SQL NULL, so a null column reads here as empty text.
        return std::string_view(
            PQgetvalue(m_result, m_row, column), size_t(PQgetlength(m_result, m_row, column)));
    }

    qint64 integer(int column) const override
    {
        return wholeNumber(text(column), columnName(column));
    }

    qint64 quantity(int column) const override
    {
        const std::optional<qint64> units = PlanQuantity::fromText(text(column));
        if (!units)
            notAQuantity(text(column), columnName(column));
        return *units;
    }

private:
    QString columnName(int column) const { return QString::fromUtf8(PQfname(m_result, column)); }

    PGresult *m_result = nullptr;
    int m_row = 0;
};

// COPY text format: fields separated by tabs, rows ended by a newline; a
// backslash, tab, newline or carriage return inside a text is escaped.
class PostgresRowWriter final : public PlanRowWriter
{
public:
    PostgresRowWriter(PGconn *connection, const QString &table, const QStringList &columns)
        : m_connection(connection)
        , m_table(table)
        , m_columnCount(int(columns.size()))
    {
        // Table and column names cannot be parameters of COPY. They go into the statement
        // unquoted, so they must be valid identifiers as they stand.
        const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                .arg(table, columns.join(QStringLiteral(", ")));
        checked(m_connection, PQexec(m_connection, sql.toUtf8().constData()), PGRES_COPY_IN, sql);
        m_copying = true;
        // endRow sends once the chunk size is reached, so the row that crosses it starts below
        // that size; the extra 4096 bytes let it fit without a reallocation unless it is longer
        // than that.
        m_buffer.reserve(copyChunk + 4096);
    }

    ~PostgresRowWriter() override
    {
        if (!m_copying)
            return;
        // Abandoned: make the server fail the COPY, so that the connection is
        // free again for the caller's rollback.
        PQputCopyEnd(m_connection, "abandoned by the writer");
        // libpq accepts no new command until PQgetResult has returned null.
        while (PGresult *result = PQgetResult(m_connection))
            PQclear(result);
    }

    void addInteger(qint64 value) override
    {
        separate();
        // The longest qint64 takes 20 characters, sign included, so the conversion cannot run out
        // of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_buffer.append(digits, end);
    }

    void addText(std::string_view value) override
    {
        separate();
        // An unescaped tab would start a new field and a newline a new row. The backslash matters
        // as much: the two characters \N would be read as NULL, and go out as \\N instead.
        for (const char c : value) {
            switch (c) {
            case '\\':
                m_buffer += "\\\\";
                break;
            case '\t':
                m_buffer += "\\t";
                break;
            case '\n':
                m_buffer += "\\n";
                break;
            case '\r':
                m_buffer += "\\r";
                break;
            default:
                m_buffer += c;
            }
        }
    }

    void addQuantity(qint64 quantity) override
    {
        separate();
        PlanQuantity::appendText(m_buffer, quantity);
    }

    void endRow() override
    {
        // Checked before the newline is added, so a row with missing or extra cells is reported
        // here with the table's name.
        if (m_cellsInRow != m_columnCount)
            throw DbError(
                QStringLiteral("a row for %1 has the wrong number of values").arg(m_table));
        m_buffer += '\n';
        m_cellsInRow = 0;
        ++m_rows;
        // Tested only between rows, so a chunk holds whole rows and may exceed copyChunk by part
        // of the last one.
        if (m_buffer.size() >= copyChunk)
            send();
    }

    void finish() override
    {
        if (!m_copying)
            return;
        // If this throws, m_copying is still true and the destructor ends the COPY. Once the flag
        // is cleared, the destructor leaves the connection alone, so the COPY is not ended twice.
        send();
        m_copying = false;
        if (PQputCopyEnd(m_connection, nullptr) != 1)
            throw DbError(copyFailure());
        // PQputCopyEnd only hands over the end mark; whether the server accepted the rows,
        // constraints included, is known from this result. The rest are drained before throwing,
        // to leave the connection ready for a rollback.
        Result result(PQgetResult(m_connection));
        const bool done = result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
        while (PGresult *rest = PQgetResult(m_connection))
            PQclear(rest);
        if (!done)
            throw DbError(copyFailure());
    }

private:
    void separate()
    {
        // The count is read before it grows: the first cell sees 0 and gets no tab, so three cells
        // get two tabs.
        if (m_cellsInRow++ > 0)
            m_buffer += '\t';
    }

    void send()
    {
        if (m_buffer.empty())
            return;
        if (PQputCopyData(m_connection, m_buffer.data(), int(m_buffer.size())) != 1)
            throw DbError(copyFailure());
        m_buffer.clear();
    }

    QString copyFailure() const
    {
        // m_rows counts the rows ended so far, not those the server has accepted.
        return QStringLiteral("copying %1 rows into %2 failed: %3")
            .arg(m_rows)
            .arg(m_table, errorOf(m_connection));
    }

    PGconn *m_connection;
    QString m_table;
    int m_columnCount;
    int m_cellsInRow = 0;
    bool m_copying = false;
    std::string m_buffer;
};

} // namespace

// Under repeatable read, the statements of one read transaction see the same snapshot, whatever
// other connections commit meanwhile.
PostgresPlanDatabase::PostgresPlanDatabase(PGconn *connection)
    : PlanDatabase({ "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY", "BEGIN", false })
    , m_connection(connection)
{ }

// Turns "A = ? AND B = ?" into "A = $1 AND B = $2", the form libpq expects. Question marks inside
// quoted text or operators are replaced as well, so the statement must contain none.
QString PostgresPlanDatabase::numberedPlaceholders(const QString &sql)
{
    QString numbered;
    numbered.reserve(sql.size() + 16);
    int next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            numbered += QLatin1Char('$') + QString::number(++next);
        else
            numbered += c;
    }
    return numbered;
}

void PostgresPlanDatabase::select(
    const QString &sql, const QByteArrayList &parameters, const RowHandler &each)
{
    const QString shown = shortened(sql);
    // A cursor without WITH HOLD exists only inside a transaction. Its name is fixed, so a handler
    // must not start another select on this connection while rows are being read.
    const QByteArray declare = (QStringLiteral("DECLARE krd_plan_rows NO SCROLL CURSOR FOR ")
        + numberedPlaceholders(sql))
                                   .toUtf8();
    // These pointers borrow from `parameters`. They are sent as zero-terminated text, and since
    // constData() of a null QByteArray points to an empty string, a null one arrives as empty
    // text, not as NULL.
    std::vector<const char *> values;
    for (const QByteArray &parameter : parameters)
        values.push_back(parameter.constData());
    checked(m_connection,
        PQexecParams(m_connection, declare.constData(), int(values.size()), nullptr, values.data(),
            nullptr, nullptr, 0),
        PGRES_COMMAND_OK, shown);
    const QByteArray fetch = QByteArrayLiteral("FETCH FORWARD ") + QByteArray::number(rowsPerFetch)
        + QByteArrayLiteral(" FROM krd_plan_rows");
    PostgresRow row;
    for (;;) {
        const Result batch = checked(
            m_connection, PQexec(m_connection, fetch.constData()), PGRES_TUPLES_OK, shown);
        const int rows = PQntuples(batch.get());
        for (int i = 0; i < rows; ++i) {
            row.point(batch.get(), i);
            each(row);
        }
        // A short batch is the last: 25000 rows take three fetches, of 10000, 10000 and 5000.
        // Exactly 20000 also take three, the third being empty.
        if (rows < rowsPerFetch)
            break;
    }
    // Not reached when a fetch or the handler throws; the cursor then lasts until the transaction
    // ends.
    run("CLOSE krd_plan_rows");
}

std::unique_ptr<PlanRowWriter> PostgresPlanDatabase::writer(
    const QString &table, const QStringList &columns)
{
    return std::make_unique<PostgresRowWriter>(m_connection, table, columns);
}

QString PostgresPlanDatabase::refreshStatistics(const QString &table, const QStringList &columns)
{
    // A sample of 3 000 rows (10 x 300) is plenty to learn the few keys a
    // work table holds. The lock is waited for longer than deadlock_timeout:
    // an autovacuum that holds it is then cancelled by the server in favour
    // of this ANALYZE, and another plan's ANALYZE of the table (a moment's
    // work) ends first; the timeouts only keep a plan from queuing behind a
    // manual VACUUM for ever.
    const QByteArray analyze
        = QStringLiteral("ANALYZE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    try {
        run("BEGIN");
        checked(m_connection,
            PQexec(m_connection,
                "SELECT set_config('lock_timeout', w || 'ms', true),"
                "       set_config('statement_timeout', w + 5000 || 'ms', true)"
                "  FROM (SELECT 1000 + (2000 * EXTRACT(EPOCH FROM"
                "               current_setting('deadlock_timeout')::interval))::bigint"
                "               AS w) t"),
            PGRES_TUPLES_OK, QStringLiteral("lock and statement timeouts of ANALYZE"));
        run("SET LOCAL default_statistics_target = 10");
        run(analyze.constData());
        run("COMMIT");
        return QString();
    } catch (const DbError &error) {
        rollback();
        return error.message();
    }
}

void PostgresPlanDatabase::run(const char *sql)
{
    // Accepts only commands that return no rows; a query would answer PGRES_TUPLES_OK and be
    // reported as failed.
    checked(m_connection, PQexec(m_connection, sql), PGRES_COMMAND_OK, QString::fromLatin1(sql));
}

// The cancel object is made here, on the connection's thread; PQcancel on it
// is safe from any thread and asks the server to stop the running statement.
std::function<void()> PostgresPlanDatabase::interrupter()
{
    // std::function needs a callable that can be copied, so the copies share the cancel object and
    // the last one frees it. It is null when libpq could not make one, and the call then does
    // nothing.
    std::shared_ptr<PGcancel> cancel(PQgetCancel(m_connection), &PQfreeCancel);
    return [cancel] {
        if (!cancel)
            return;
        char error[256];
        // The outcome is ignored: this only sends a request, and a statement that is stopped fails
        // on its own thread with a DbError.
        PQcancel(cancel.get(), error, int(sizeof error));
    };
}

qint64 PostgresPlanDatabase::backendProcess() const
{
    // The process id that pg_stat_activity lists as pid for this connection.
    return PQbackendPID(m_connection);
}
