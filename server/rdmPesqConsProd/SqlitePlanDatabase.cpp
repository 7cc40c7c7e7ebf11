/*
 * Runs a plan's statements directly on a SQLite handle that it borrows and does not close. Reads
 * step through a prepared statement and hand each row to a callback; writes gather cells and send
 * them as multi-row inserts. Text is passed without copying in both directions, so its lifetime
 * matters: a row's text lasts for one callback, and a writer's text must last until its batch is
 * written. SQLite errors in selects, inserts and transaction statements become exceptions, with a
 * separate type for a locked database. The connection's page cache is enlarged for the object's
 * lifetime and restored afterwards.
 */
#include "server/rdmPesqConsProd/SqlitePlanDatabase.h"

#include "server/rdmPesqConsProd/PlanQuantity.h"

#include <sqlite3.h>
#include <vector>

namespace {

// Rows per multi-row INSERT: long enough that one statement step carries
// many rows, short enough to prepare quickly (SQLite looks parameters up one
// by one when it prepares) and well within its 32 766 parameters.
constexpr int rowsPerStatement = 256;

// The page cache of the connection while it computes a plan, in KiB (SQLite's
// negative cache_size): a large plan's write dirties far more pages than the
// default 2 MiB holds, and each spill writes pages to the WAL that the same
// transaction then changes and writes again.
constexpr int planCacheKib = 64 * 1024;

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// SQLite keeps only the message of the latest call on the handle, so this has to be read before
// another call is made.
QString errorOf(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// The error message quotes the separate shown text, which lets callers keep long SQL out of it.
Statement prepared(sqlite3 *handle, const QString &sql, const QString &shown)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr)
        != SQLITE_OK)
        throw DbError(QStringLiteral("cannot prepare \"%1\": %2").arg(shown, errorOf(handle)));
    return Statement(statement);
}

class SqliteRow final : public PlanDatabase::Row
{
public:
    explicit SqliteRow(sqlite3_stmt *statement)
        : m_statement(statement)
    { }

    std::string_view text(int column) const override
    {
        // The text is fetched before its length, so that the byte count below refers to the UTF-8
        // form. A NULL column gives an empty view, the same as an empty text.
        const auto *characters
            = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!characters)
            return {};
        return std::string_view(characters, size_t(sqlite3_column_bytes(m_statement, column)));
    }

    qint64 integer(int column) const override
    {
        // SQLite types each value, not the column, so a number stored as text is parsed instead.
        if (sqlite3_column_type(m_statement, column) == SQLITE_INTEGER)
            return sqlite3_column_int64(m_statement, column);
        return wholeNumber(text(column), columnName(column));
    }

    qint64 quantity(int column) const override
    {
        std::optional<qint64> value;
        // The storage type is read before any text conversion, after which SQLite leaves it
        // undefined. An integer counts whole units, so 3 becomes 3 times PlanQuantity::unit; a
        // real or a text is converted by its own function.
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            value = PlanQuantity::multiplied(
                sqlite3_column_int64(m_statement, column), PlanQuantity::unit);
            break;
        case SQLITE_FLOAT:
            value = PlanQuantity::fromDouble(sqlite3_column_double(m_statement, column));
            break;
        default:
            value = PlanQuantity::fromText(text(column));
            break;
        }
        // The limits are exclusive on both sides: a value equal to columnLimit is already refused,
        // as is one that could not be converted.
        if (!value || *value >= PlanQuantity::columnLimit || *value <= -PlanQuantity::columnLimit)
            notAQuantity(text(column), columnName(column));
        return *value;
    }

private:
    QString columnName(int column) const
    {
        return QString::fromUtf8(sqlite3_column_name(m_statement, column));
    }

    sqlite3_stmt *m_statement;
};

// Cells are queued for one statement's worth of rows, then bound straight
// from the caller's memory (SQLITE_STATIC) and stepped.
class SqliteRowWriter final : public PlanRowWriter
{
public:
    SqliteRowWriter(sqlite3 *handle, const QString &table, const QStringList &columns)
        : m_handle(handle)
        , m_table(table)
        , m_columns(columns)
    {
        // Room for one full batch: ten columns need 2560 cells. With 256 rows a table may have up
        // to 127 columns (32 512 parameters); 128 would exceed SQLite's limit.
        m_cells.reserve(size_t(rowsPerStatement) * size_t(columns.size()));
    }

    void addInteger(qint64 value) override { m_cells.push_back({ Cell::Integer, value, {} }); }
    // Only the view is kept. The caller's characters must stay unchanged until the batch is
    // written, by the endRow that completes it or by finish.
    void addText(std::string_view value) override { m_cells.push_back({ Cell::Text, 0, value }); }
    void addQuantity(qint64 quantity) override
    {
        m_cells.push_back({ Cell::Quantity, quantity, {} });
    }

    void endRow() override
    {
        // With three columns and two rows queued, exactly nine cells must be present. The check at
        // every row keeps a missing value from shifting all later ones into the wrong columns.
        if (m_cells.size() != size_t(m_columns.size()) * size_t(m_queuedRows + 1))
            throw DbError(
                QStringLiteral("a row for %1 has the wrong number of values").arg(m_table));
        ++m_queuedRows;
        if (m_queuedRows == rowsPerStatement)
            flush();
    }

    // Must be called after the last row: of 600 rows, endRow writes two batches of 256 and leaves
    // 88 for this call.
    void finish() override
    {
        if (m_queuedRows > 0)
            flush();
    }

private:
    struct Cell
    {
        enum Type { Integer, Text, Quantity } type;
        qint64 number;
        std::string_view text;
    };

    QString insertText(int rows) const
    {
        // Three columns and two rows give "(?,?,?),(?,?,?)", matching the order in which the cells
        // were queued.
        QString values = QStringLiteral("(?") + QStringLiteral(",?").repeated(m_columns.size() - 1)
            + QLatin1Char(')');
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                          .arg(m_table, m_columns.join(QLatin1Char(',')));
        for (int row = 0; row < rows; ++row)
            sql += row == 0 ? values : QLatin1Char(',') + values;
        return sql;
    }

    void flush()
    {
        // The full-size statement is prepared once and reused for every full batch; a shorter
        // remainder needs its own text and a statement that lives for this call.
        const bool full = m_queuedRows == rowsPerStatement;
        Statement partial;
        const QString shown = QStringLiteral("INSERT INTO %1").arg(m_table);
        if (full && !m_fullStatement)
            m_fullStatement = prepared(m_handle, insertText(rowsPerStatement), shown);
        if (!full)
            partial = prepared(m_handle, insertText(m_queuedRows), shown);
        sqlite3_stmt *statement = full ? m_fullStatement.get() : partial.get();
        // Parameters are numbered from 1 across all rows, so the index runs on without restarting
        // at a row.
        int index = 0;
        for (const Cell &cell : m_cells) {
            ++index;
            switch (cell.type) {
            case Cell::Integer:
                sqlite3_bind_int64(statement, index, cell.number);
                break;
            case Cell::Text:
                sqlite3_bind_text(
                    statement, index, cell.text.data(), int(cell.text.size()), SQLITE_STATIC);
                break;
            case Cell::Quantity:
                sqlite3_bind_double(statement, index, PlanQuantity::toDouble(cell.number));
                break;
            }
        }
        const int result = sqlite3_step(statement);
        // Resetting makes the statement ready for the next batch. It keeps the old bindings, but a
        // full batch binds every parameter again before the next step reads them.
        sqlite3_reset(statement);
        if (result != SQLITE_DONE)
            throw DbError(QStringLiteral("inserting %1 rows into %2 failed: %3")
                              .arg(m_queuedRows)
                              .arg(m_table, errorOf(m_handle)));
        // Counted after the step succeeded, so rows of a failed insert are not included.
        m_rows += m_queuedRows;
        m_queuedRows = 0;
        m_cells.clear();
    }

    sqlite3 *m_handle;
    QString m_table;
    QStringList m_columns;
    std::vector<Cell> m_cells;
    int m_queuedRows = 0;
    Statement m_fullStatement;
};

} // namespace

// The old cache size is read in the initializer list, before the body replaces it with 65 536 KiB.
SqlitePlanDatabase::SqlitePlanDatabase(sqlite3 *handle)
    : PlanDatabase({ "BEGIN", "BEGIN IMMEDIATE", true })
    , m_handle(handle)
    , m_cacheSize(cacheSize(handle))
{
    setCacheSize(-planCacheKib);
}

SqlitePlanDatabase::~SqlitePlanDatabase()
{
    // SQLite reads a negative size as KiB and a positive one as pages; passing back the stored
    // value with its sign restores either kind.
    setCacheSize(m_cacheSize);
}

int SqlitePlanDatabase::cacheSize(sqlite3 *handle)
{
    sqlite3_stmt *statement = nullptr;
    int size = -2000; // SQLite's default
    if (sqlite3_prepare_v2(handle, "PRAGMA cache_size", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        size = sqlite3_column_int(statement, 0);
    // Also correct when preparing failed, since finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    return size;
}

// A cache that cannot be resized only costs speed.
void SqlitePlanDatabase::setCacheSize(int size) noexcept
{
    const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(size);
    sqlite3_exec(m_handle, sql.constData(), nullptr, nullptr, nullptr);
}

void SqlitePlanDatabase::select(
    const QString &sql, const QByteArrayList &parameters, const RowHandler &each)
{
    const QString shown = shortened(sql);
    Statement statement = prepared(m_handle, sql, shown);
    // SQLite treats an unbound parameter as NULL, so a missing value would quietly change the
    // result instead of failing.
    if (sqlite3_bind_parameter_count(statement.get()) != parameters.size())
        throw DbError(QStringLiteral("\"%1\" takes %2 values, %3 given")
                          .arg(shown)
                          .arg(sqlite3_bind_parameter_count(statement.get()))
                          .arg(parameters.size()));
    // Positions start at 1, and every value is bound as text, so comparing it with a number
    // depends on the column's affinity or a cast in the SQL. The bytes are not copied; the
    // caller's list outlives the statement.
    for (int i = 0; i < parameters.size(); ++i)
        sqlite3_bind_text(statement.get(), i + 1, parameters.at(i).constData(),
            int(parameters.at(i).size()), SQLITE_STATIC);
    // One row object serves the whole result and shows whatever the latest step produced, so a
    // handler must copy any text it wants to keep.
    const SqliteRow row(statement.get());
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW)
        each(row);
    // An interrupted select ends here too, as an error after the rows already delivered.
    if (result != SQLITE_DONE)
        throw DbError(QStringLiteral("\"%1\" failed: %2").arg(shown, errorOf(m_handle)));
}

std::unique_ptr<PlanRowWriter> SqlitePlanDatabase::writer(
    const QString &table, const QStringList &columns)
{
    return std::make_unique<SqliteRowWriter>(m_handle, table, columns);
}

// A statement that found the database locked by other writers for the whole
// busy timeout (BEGIN IMMEDIATE, the first to write) throws Busy.
void SqlitePlanDatabase::run(const char *sql)
{
    const int result = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    // Kept apart from other errors so that the plan call can answer with its busy refusal.
    if (result == SQLITE_BUSY)
        throw Busy(QStringLiteral("the database stayed locked by other writers: %1")
                       .arg(errorOf(m_handle)));
    if (result != SQLITE_OK)
        throw DbError(
            QStringLiteral("\"%1\" failed: %2").arg(QString::fromLatin1(sql), errorOf(m_handle)));
}

// sqlite3_interrupt is the one call SQLite allows from another thread.
std::function<void()> SqlitePlanDatabase::interrupter()
{
    // The function captures the handle, not this object, so it may outlive the object but not the
    // connection.
    sqlite3 *handle = m_handle;
    return [handle] { sqlite3_interrupt(handle); };
}
