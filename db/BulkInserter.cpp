/*
 * Collects rows and writes them in batches by one of two routes fixed at construction. add()
 * stores a row either as loose values in m_values or as text appended to one array literal per
 * column in m_arrays, and calls flush() when m_queued reaches m_batchRows. flush() hands over to
 * the matching writer, which prepares, binds, runs exec() and empties its store. A last, smaller
 * batch is written only by finish(), so that call has to follow the last add(). A failed prepare
 * or execution surfaces as a DbError.
 */
#include "db/BulkInserter.h"

#include "db/DbError.h"

#include <QDate>
#include <QSqlError>

namespace {

// Parameters per multi-row statement. SQLite resolves each parameter with a
// linear search when it prepares the statement, so very long statements cost
// more than they save; about a hundred rows of a few columns is the sweet spot.
constexpr int multiRowParameters = 500;
constexpr int unnestBatch = 20000;

// The name goes into CAST(? AS ...), which tells PostgreSQL how to read the bound text literal.
QString arrayType(BulkInserter::Type type)
{
    switch (type) {
    case BulkInserter::Type::Text:
        return QStringLiteral("VARCHAR[]");
    case BulkInserter::Type::Integer:
        return QStringLiteral("INTEGER[]");
    case BulkInserter::Type::Decimal:
        return QStringLiteral("NUMERIC[]");
    case BulkInserter::Type::Date:
        return QStringLiteral("DATE[]");
    }
    return QString();
}

// One element of a PostgreSQL array literal. Text is always quoted, with
// backslash and double quote escaped, so no value can end the element early.
void appendElement(QString &array, const QVariant &value, BulkInserter::Type type)
{
    // A fresh literal is just "{", of size 1, so only later elements get a comma: 1, null, 3 grows
    // to {1,NULL,3.
    if (array.size() > 1)
        array += QLatin1Char(',');
    // Unquoted NULL is the SQL null; the text NULL is quoted further down and stays a string.
    if (value.isNull()) {
        array += QLatin1String("NULL");
        return;
    }
    switch (type) {
    case BulkInserter::Type::Integer:
        array += QString::number(value.toLongLong());
        return;
    case BulkInserter::Type::Decimal:
        // Fifteen significant digits drop binary rounding noise: 0.1 + 0.2 is written as 0.3.
        array += QString::number(value.toDouble(), 'g', 15);
        return;
    case BulkInserter::Type::Date:
        // Text is copied unquoted, so a date passed as a string must already be plain ISO, such as
        // 2024-05-31.
        array += value.metaType().id() == QMetaType::QString ? value.toString()
                                                             : value.toDate().toString(Qt::ISODate);
        return;
    case BulkInserter::Type::Text:
        break;
    }
    array += QLatin1Char('"');
    for (const QChar c : value.toString()) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            array += QLatin1Char('\\');
        array += c;
    }
    array += QLatin1Char('"');
}

} // namespace

BulkInserter::BulkInserter(
    QSqlDatabase db, const QString &table, const std::vector<Column> &columns, Method method)
    : m_db(db)
    , m_table(table)
    , m_columns(columns)
    , m_method(method)
{
    const int columnCount = int(m_columns.size());
    if (m_method == Method::MultiRow) {
        // Whole rows only: 3 columns give 500 / 3 = 166 rows, or 498 parameters; above 500 columns
        // a batch is one row.
        m_batchRows = std::max(1, multiRowParameters / columnCount);
        m_values.reserve(size_t(m_batchRows) * size_t(columnCount));
    } else {
        m_batchRows = unnestBatch;
        m_arrays.assign(m_columns.size(), QStringLiteral("{"));
    }
}

// Does not flush: rows still queued here are dropped.
BulkInserter::~BulkInserter() = default;

void BulkInserter::add(std::initializer_list<QVariant> values)
{
    // Checked before anything is stored, so a rejected row leaves the queue unchanged.
    if (values.size() != m_columns.size())
        throw DbError(QStringLiteral("row for %1 has %2 values, expected %3")
                          .arg(m_table)
                          .arg(values.size())
                          .arg(m_columns.size()));
    if (m_method == Method::MultiRow) {
        m_values.insert(m_values.end(), values.begin(), values.end());
    } else {
        size_t i = 0;
        for (const QVariant &value : values) {
            appendElement(m_arrays[i], value, m_columns[i].type);
            ++i;
        }
    }
    ++m_queued;
    // Counts rows accepted, including those not yet written.
    ++m_rows;
    if (m_queued == m_batchRows)
        flush();
}

void BulkInserter::finish()
{
    if (m_queued > 0)
        flush();
}

QString BulkInserter::multiRowStatement(int rows) const
{
    QStringList names;
    for (const Column &column : m_columns)
        names << column.name;
    QString row = QStringLiteral("(?");
    for (size_t i = 1; i < m_columns.size(); ++i)
        row += QStringLiteral(",?");
    row += QLatin1Char(')');
    QString sql
        = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, names.join(QLatin1Char(',')));
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QLatin1Char(',');
        sql += row;
    }
    return sql;
}

// PostgreSQL expands several unnest arrays side by side; add() appends one element to each, so
// they have equal length and the elements at one position form one row.
QString BulkInserter::unnestStatement() const
{
    QStringList names;
    QStringList arrays;
    for (const Column &column : m_columns) {
        names << column.name;
        arrays << QStringLiteral("CAST(? AS %1)").arg(arrayType(column.type));
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
        .arg(m_table, names.join(QLatin1Char(',')), arrays.join(QLatin1Char(',')));
}

void BulkInserter::flush()
{
    if (m_method == Method::MultiRow)
        flushMultiRow();
    else
        flushUnnest();
    // Reset last, because the writers take the statement size and the row count in the error
    // message from m_queued.
    m_queued = 0;
}

void BulkInserter::flushMultiRow()
{
    // The full-size statement is prepared once, on first need, and reused; a smaller batch gets
    // its own. With 5 columns, 250 rows run it twice for 100 rows and prepare another for 50.
    const bool full = m_queued == m_batchRows;
    std::unique_ptr<QSqlQuery> partial;
    if (full && !m_fullBatch) {
        m_fullBatch = std::make_unique<QSqlQuery>(m_db);
        if (!m_fullBatch->prepare(multiRowStatement(m_batchRows)))
            throw DbError(QStringLiteral("cannot prepare the insert into %1: %2")
                              .arg(m_table, m_fullBatch->lastError().text()));
    }
    if (!full) {
        partial = std::make_unique<QSqlQuery>(m_db);
        if (!partial->prepare(multiRowStatement(m_queued)))
            throw DbError(QStringLiteral("cannot prepare the insert into %1: %2")
                              .arg(m_table, partial->lastError().text()));
    }
    QSqlQuery &query = full ? *m_fullBatch : *partial;
    // Values lie row by row, so with 5 columns position 7 is row 1, column 2, counting from zero.
    for (size_t i = 0; i < m_values.size(); ++i)
        query.bindValue(int(i), m_values[i]);
    exec(query);
    m_values.clear();
}

void BulkInserter::flushUnnest()
{
    QSqlQuery query(m_db);
    if (!query.prepare(unnestStatement()))
        throw DbError(QStringLiteral("cannot prepare the insert into %1: %2")
                          .arg(m_table, query.lastError().text()));
    for (size_t i = 0; i < m_arrays.size(); ++i) {
        m_arrays[i] += QLatin1Char('}');
        query.bindValue(int(i), m_arrays[i]);
    }
    exec(query);
    m_arrays.assign(m_columns.size(), QStringLiteral("{"));
}

void BulkInserter::exec(QSqlQuery &query)
{
    if (!query.exec())
        throw DbError(QStringLiteral("inserting %1 rows into %2 failed: %3")
                          .arg(m_queued)
                          .arg(m_table, query.lastError().text()));
}
