#include "platform/reports/ReportRowReader.h"

#include "platform/data/SqlCollation.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/TParams.h"
#include "platform/data/TSqlQuery.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

std::atomic_int connectionSerial { 0 };
// PostgreSQL: the first batch is about a page; later ones are larger.
constexpr int firstBatchRows = 128;
constexpr int batchRows = 2048;
// Rows read ahead of the one who takes them, at most.
constexpr size_t maxBuffered = 8192;
constexpr char cursorName[] = "krd_report";

// A bound value as PostgreSQL's text form; null for a null value.
QByteArray postgresText(const QVariant &value)
{
    if (value.isNull())
        return QByteArray();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', 17);
    default:
        return value.toString().toUtf8();
    }
}

struct Stopped
{
};

} // namespace

struct ReportRowReader::Shared
{
    // Set before the thread starts.
    QString sourceConnection;
    QString queryName;
    QString sql;
    QVariantMap values;

    mutable std::mutex mutex;
    std::condition_variable changed; // columns, rows, the end, or room for rows
    // The one who takes rows found none: the next row read goes at once.
    std::atomic_bool hungry { false };
    // Set with `stop`: read by SQLite's progress handler, which cannot lock.
    std::atomic_bool stopping { false };
    // Rows read and not yet handed over (the reading thread's own).
    std::vector<QVariantList> group;
    bool opened = false;
    bool finished = false;
    bool stop = false;
    QStringList fields;
    QString failure;
    std::deque<QVariantList> rows;
    std::function<void()> interrupter; // while a statement may run
    std::thread thread;

    void read();
    void readPostgres(QSqlDatabase &reading);
    void readSqlite(QSqlDatabase &reading);
    void open(const QSqlQuery &query);
    int push(QSqlQuery &query);
    bool handOverWithoutWaiting();
    static int sqliteProgress(void *shared);
    [[noreturn]] void fail(const QString &cause) const;
};

void ReportRowReader::Shared::fail(const QString &cause) const
{
    throw std::runtime_error(QStringLiteral("A consulta \"%1\" do relatório falhou: %2")
                                 .arg(queryName, cause.trimmed())
                                 .toStdString());
}

void ReportRowReader::Shared::open(const QSqlQuery &query)
{
    const QStringList names = TSqlQuery::uniqueColumnNames(query.record());
    const std::lock_guard lock(mutex);
    fields = names;
    opened = true;
    changed.notify_all();
}

// Every row the query has ready now (its current batch on PostgreSQL),
// handed over in groups (at once while the one who takes them has none),
// waiting while enough rows wait to be taken; the number of rows.
int ReportRowReader::Shared::push(QSqlQuery &query)
{
    const int count = query.record().count();
    group.clear();
    int pushed = 0;
    auto handOver = [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || rows.size() < maxBuffered; });
        if (stop)
            throw Stopped();
        for (QVariantList &row : group)
            rows.push_back(std::move(row));
        group.clear();
        hungry.store(false);
        changed.notify_all();
    };
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        for (int f = 0; f < count; ++f)
            row.append(query.value(f));
        group.push_back(std::move(row));
        ++pushed;
        if (group.size() == 256 || hungry.load(std::memory_order_relaxed))
            handOver();
    }
    if (query.lastError().isValid())
        fail(query.lastError().text());
    if (!group.empty())
        handOver();
    return pushed;
}

// The rows read so far go to a taker who has none, without waiting for room
// (a hungry taker has taken every row); false once the read is to stop.
bool ReportRowReader::Shared::handOverWithoutWaiting()
{
    const std::lock_guard lock(mutex);
    if (stop)
        return false;
    for (QVariantList &row : group)
        rows.push_back(std::move(row));
    group.clear();
    hungry.store(false);
    changed.notify_all();
    return true;
}

// Runs inside SQLite's statements every few thousand steps of its machine: a
// read to be stopped ends there (also a stop asked for before the statement
// started, which sqlite3_interrupt() alone would miss), and rows already read
// reach a taker who waits for them while the statement looks for the next
// one (a slow query's first rows, sooner than 256 of them).
int ReportRowReader::Shared::sqliteProgress(void *shared)
{
    auto *self = static_cast<Shared *>(shared);
    if (self->stopping.load())
        return 1;
    if (!self->group.empty() && self->hungry.load(std::memory_order_relaxed)
        && !self->handOverWithoutWaiting())
        return 1;
    return 0;
}

void ReportRowReader::Shared::readPostgres(QSqlDatabase &reading)
{
    if (!reading.transaction()
        || !QSqlQuery(reading).exec(QStringLiteral("SET TRANSACTION READ ONLY"))
        // No JIT: a report's plan over a large plan costs enough for
        // PostgreSQL to compile it, 150-200 ms before the first row of a
        // query that then streams.
        || !QSqlQuery(reading).exec(QStringLiteral("SET LOCAL jit = off")))
        fail(reading.lastError().text());
    // A statement of its own may end in ";"; the cursor's query may not.
    QString query = sql.trimmed();
    while (query.endsWith(QLatin1Char(';')))
        query = query.chopped(1).trimmed();
    QStringList names;
    const QByteArray declare
        = QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR %2")
              .arg(QLatin1String(cursorName), TParams::numberedPlaceholders(query, &names))
              .toUtf8();
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    texts.reserve(size_t(names.size()));
    for (const QString &name : names) {
        texts.push_back(postgresText(values.value(name)));
        pointers.push_back(texts.back().isNull() ? nullptr : texts.back().constData());
    }
    PGconn *connection = *static_cast<PGconn *const *>(reading.driver()->handle().data());
    PGresult *result = PQexecParams(connection, declare.constData(), int(pointers.size()), nullptr,
        pointers.data(), nullptr, nullptr, 0);
    const bool declared = PQresultStatus(result) == PGRES_COMMAND_OK;
    const QString error = QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    if (!declared)
        fail(error);
    QSqlQuery fetch(reading);
    fetch.setForwardOnly(true);
    for (int wanted = firstBatchRows;; wanted = batchRows) {
        {
            const std::lock_guard lock(mutex);
            if (stop)
                throw Stopped();
        }
        if (!fetch.exec(
                QStringLiteral("FETCH %1 FROM %2").arg(wanted).arg(QLatin1String(cursorName))))
            fail(fetch.lastError().text());
        if (wanted == firstBatchRows)
            open(fetch);
        // A batch that came short was the cursor's last.
        if (push(fetch) < wanted)
            return;
    }
}

void ReportRowReader::Shared::readSqlite(QSqlDatabase &reading)
{
    // Names are ordered by the pt-BR collation, which SQLite knows only when told.
    SqlCollation::install(reading);
    QSqlQuery query(reading);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError().text());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec())
        fail(query.lastError().text());
    open(query);
    push(query);
}

void ReportRowReader::Shared::read()
{
    const QString name = QStringLiteral("krdreports-reader-%1").arg(++connectionSerial);
    try {
        {
            QSqlDatabase reading = QSqlDatabase::cloneDatabase(sourceConnection, name);
            if (!reading.open())
                fail(reading.lastError().text());
            const bool postgres
                = SqlDialect::forDatabase(reading)->engine() == SqlDialect::Engine::PostgreSQL;
            const QVariant handle = reading.driver()->handle();
            {
                const std::lock_guard lock(mutex);
                if (postgres) {
                    std::shared_ptr<PGcancel> cancel(
                        PQgetCancel(*static_cast<PGconn *const *>(handle.data())), &PQfreeCancel);
                    interrupter = [cancel] {
                        char error[256];
                        if (cancel)
                            PQcancel(cancel.get(), error, int(sizeof error));
                    };
                } else if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
                    sqlite3_progress_handler(connection, 4096, &Shared::sqliteProgress, this);
                    interrupter = [connection] { sqlite3_interrupt(connection); };
                }
                if (stop)
                    throw Stopped();
            }
            try {
                if (postgres)
                    readPostgres(reading);
                else
                    readSqlite(reading);
            } catch (...) {
                const std::lock_guard lock(mutex);
                interrupter = nullptr;
                throw;
            }
            {
                const std::lock_guard lock(mutex);
                interrupter = nullptr;
            }
            reading.rollback(); // ends the cursor's transaction on PostgreSQL
            reading.close();
        }
        QSqlDatabase::removeDatabase(name);
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    } catch (const Stopped &) {
        QSqlDatabase::removeDatabase(name);
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    } catch (const std::exception &error) {
        QSqlDatabase::removeDatabase(name);
        const std::lock_guard lock(mutex);
        failure = stop
            ? QStringLiteral("A consulta \"%1\" do relatório foi interrompida.").arg(queryName)
            : QString::fromStdString(error.what());
        finished = true;
        changed.notify_all();
    }
}

ReportRowReader::ReportRowReader(
    const QSqlDatabase &db, const QString &queryName, const QString &sql, const QVariantMap &values)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->sourceConnection = db.connectionName();
    m_shared->queryName = queryName;
    m_shared->sql = sql;
    m_shared->values = values;
    m_shared->thread = std::thread([shared = m_shared] { shared->read(); });
}

// A cancel that reached the server between two statements is lost: it is
// sent again until the read has ended.
ReportRowReader::~ReportRowReader()
{
    interrupt();
    for (;;) {
        std::unique_lock lock(m_shared->mutex);
        if (m_shared->changed.wait_for(
                lock, std::chrono::milliseconds(200), [&] { return m_shared->finished; }))
            break;
        lock.unlock();
        interrupt();
    }
    m_shared->thread.join();
}

bool ReportRowReader::waitOpened(int ms)
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, std::chrono::milliseconds(ms),
        [&] { return m_shared->opened || m_shared->finished; });
}

QStringList ReportRowReader::fields() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->fields;
}

bool ReportRowReader::take(std::deque<QVariantList> &rows, int ms)
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->rows.empty())
        m_shared->hungry.store(true);
    m_shared->changed.wait_for(lock, std::chrono::milliseconds(ms),
        [&] { return !m_shared->rows.empty() || m_shared->finished; });
    if (m_shared->rows.empty())
        return false;
    if (rows.empty())
        rows.swap(m_shared->rows);
    else
        while (!m_shared->rows.empty()) {
            rows.push_back(std::move(m_shared->rows.front()));
            m_shared->rows.pop_front();
        }
    m_shared->changed.notify_all();
    return true;
}

bool ReportRowReader::atEnd() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->finished && m_shared->rows.empty();
}

bool ReportRowReader::ready(qsizetype rows) const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->finished || qsizetype(m_shared->rows.size()) >= rows;
}

QString ReportRowReader::failure() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->failure;
}

void ReportRowReader::interrupt()
{
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->finished)
        return;
    m_shared->stop = true;
    m_shared->stopping.store(true);
    if (m_shared->interrupter)
        m_shared->interrupter();
    m_shared->changed.notify_all();
}
