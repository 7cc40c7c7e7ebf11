#include "platform/reports/ReportCursor.h"

#include "platform/data/SqlCollation.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/TParams.h"
#include "platform/data/TSqlQuery.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportRunControl.h"

#include <QDate>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <libpq-fe.h>
#include <vector>

namespace {

std::atomic_int openCursors { 0 };
std::atomic_int connectionSerial { 0 };
constexpr qint64 rowsPerStep = 256;
// PostgreSQL: the first batch is about a page; later ones are larger.
constexpr int firstBatchRows = 128;
constexpr int batchRows = 2048;
constexpr char cursorName[] = "krd_report";

QVariant convertedValue(
    const ReportParameter &declared, const TParam &param, const QString &queryName)
{
    if (param.IsNull())
        return QVariant();
    if (declared.type == ReportParamType::String)
        return param.AsString();

    const QVariant value = param.Value();
    const QString text = param.AsString().trimmed();
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    QVariant converted;
    switch (declared.type) {
    case ReportParamType::Integer:
        converted = text.toLongLong(&ok);
        break;
    case ReportParamType::Float:
        converted = text.toDouble(&ok);
        if (!ok)
            converted = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text, &ok);
        break;
    case ReportParamType::Date: {
        QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : QDate();
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        if (!date.isValid())
            date = QDate::fromString(text, Qt::ISODate);
        ok = date.isValid();
        converted = date;
        break;
    }
    case ReportParamType::String:
        break;
    }
    if (!ok)
        throw ReportError(
            QStringLiteral("O valor \"%1\" do parâmetro %2 não é um(a) %3 (consulta \"%4\").")
                .arg(param.AsString(), declared.name,
                    ReportDefinition::paramTypeName(declared.type), queryName));
    return converted;
}

// The query's parameters with the declared types, by the names the SQL uses.
TParams boundValues(const QString &sql, const ReportDefinition &def, const TParams &params,
    const QString &queryName)
{
    TParams values;
    for (const QString &name : TParams::placeholdersOf(sql)) {
        const ReportParameter *declared = def.findParameter(name);
        if (!declared)
            throw ReportError(QStringLiteral(
                "A consulta \"%1\" usa o parâmetro :%2, que o relatório não declara.")
                                  .arg(queryName, name));
        const TParam *given = params.FindParam(declared->name);
        values.Add(name).SetValue(
            given ? convertedValue(*declared, *given, queryName) : QVariant());
    }
    return values;
}

[[noreturn]] void queryFailed(const QString &queryName, const QSqlQuery &query)
{
    throw ReportError(QStringLiteral("A consulta \"%1\" do relatório falhou: %2")
                          .arg(queryName, query.lastError().text().trimmed()));
}

void execute(QSqlQuery &query, const QString &sql, const TParams &values, const QString &name)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        queryFailed(name, query);
    TSqlQuery::bindParams(query, sql, values);
    if (!query.exec())
        queryFailed(name, query);
}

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

QVariantMap firstRow(QSqlQuery &query)
{
    const QStringList names = TSqlQuery::uniqueColumnNames(query.record());
    const bool any = query.next();
    QVariantMap row;
    for (int f = 0; f < names.size(); ++f)
        row.insert(names.at(f).toUpper(), any ? query.value(f) : QVariant());
    return row;
}

} // namespace

ReportCursor::ReportCursor(const ReportDefinition &def, const TParams &params,
    const QSqlDatabase &db, ReportRunControl *control)
    : m_control(control)
{
    if (def.queries.isEmpty()
        || (def.queries.first().sqlite.trimmed().isEmpty()
            && def.queries.first().postgresql.trimmed().isEmpty()))
        throw ReportError(QStringLiteral("O relatório não tem consulta."));
    if (!db.isValid() || !db.isOpen())
        throw ReportError(QStringLiteral(
            "O relatório não pode ser executado: não há conexão aberta com o banco de dados."));
    ReportRunControl::step(m_control, ReportProgress::Stage::Reading, 0);
    const SqlDialect::Engine engine = SqlDialect::forDatabase(db)->engine();
    // Names are ordered by the pt-BR collation, which SQLite knows only when told.
    SqlCollation::install(db);
    for (qsizetype q = 1; q < def.queries.size(); ++q) {
        const ReportQuery &queryDef = def.queries.at(q);
        const QString sql = queryDef.sqlFor(engine);
        if (sql.trimmed().isEmpty())
            continue;
        QSqlQuery query(db);
        execute(query, sql, boundValues(sql, def, params, queryDef.name), queryDef.name);
        m_lookups.insert(queryDef.name.toUpper(), firstRow(query));
    }
    try {
        openMain(def, params, db);
    } catch (...) {
        releaseConnection();
        throw;
    }
    ++openCursors;
}

void ReportCursor::openMain(
    const ReportDefinition &def, const TParams &params, const QSqlDatabase &db)
{
    const ReportQuery &main = def.queries.first();
    m_mainName = main.name;
    const QString sql = main.sqlFor(SqlDialect::forDatabase(db)->engine());
    const TParams values = boundValues(sql, def, params, main.name);
    if (SqlDialect::forDatabase(db)->engine() == SqlDialect::Engine::PostgreSQL) {
        declareCursor(db, sql, values);
    } else {
        m_query = QSqlQuery(db);
        execute(m_query, sql, values, main.name);
    }
    for (const QString &name : TSqlQuery::uniqueColumnNames(m_query.record()))
        m_fields.append(name.toUpper());
}

// On a connection of the cursor's own: a read-only transaction, the cursor
// declared with the values bound as parameters, and its first batch fetched
// through Qt, which gives the values their usual types. No JIT: a report's
// plan over a large plan costs enough for PostgreSQL to compile it, which
// takes 150-200 ms before the first row of a query that then streams.
void ReportCursor::declareCursor(const QSqlDatabase &db, const QString &sql, const TParams &values)
{
    m_ownConnection = QStringLiteral("krdreports-cursor-%1").arg(++connectionSerial);
    QSqlDatabase reading = QSqlDatabase::cloneDatabase(db, m_ownConnection);
    if (!reading.open() || !reading.transaction()
        || !QSqlQuery(reading).exec(QStringLiteral("SET TRANSACTION READ ONLY"))
        || !QSqlQuery(reading).exec(QStringLiteral("SET LOCAL jit = off")))
        throw ReportError(QStringLiteral("A consulta \"%1\" do relatório falhou: %2")
                              .arg(m_mainName, reading.lastError().text().trimmed()));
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
        const TParam *value = values.FindParam(name);
        texts.push_back(value ? postgresText(value->Value()) : QByteArray());
        pointers.push_back(texts.back().isNull() ? nullptr : texts.back().constData());
    }
    PGconn *connection = *static_cast<PGconn *const *>(reading.driver()->handle().data());
    PGresult *result = PQexecParams(connection, declare.constData(), int(pointers.size()), nullptr,
        pointers.data(), nullptr, nullptr, 0);
    const bool declared = PQresultStatus(result) == PGRES_COMMAND_OK;
    const QString error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (!declared)
        throw ReportError(
            QStringLiteral("A consulta \"%1\" do relatório falhou: %2").arg(m_mainName, error));
    m_query = QSqlQuery(reading);
    m_query.setForwardOnly(true);
    fetchBatch();
}

// The next batch of the PostgreSQL cursor into m_query.
void ReportCursor::fetchBatch()
{
    const int rows = m_rowsRead == 0 ? firstBatchRows : batchRows;
    if (!m_query.exec(QStringLiteral("FETCH %1 FROM %2").arg(rows).arg(QLatin1String(cursorName))))
        queryFailed(m_mainName, m_query);
    m_batchRows = 0;
    m_batchWanted = rows;
}

// The next row of the main query into m_query, across batches on PostgreSQL.
bool ReportCursor::nextRow()
{
    if (m_query.next()) {
        ++m_batchRows;
        return true;
    }
    if (m_query.lastError().isValid())
        queryFailed(m_mainName, m_query);
    // A batch that came short was the cursor's last.
    if (m_ownConnection.isEmpty() || m_batchRows < m_batchWanted)
        return false;
    fetchBatch();
    if (!m_query.next()) {
        if (m_query.lastError().isValid())
            queryFailed(m_mainName, m_query);
        return false;
    }
    ++m_batchRows;
    return true;
}

ReportCursor::~ReportCursor()
{
    releaseConnection();
    --openCursors;
}

void ReportCursor::releaseConnection()
{
    m_query = QSqlQuery();
    if (m_ownConnection.isEmpty())
        return;
    {
        QSqlDatabase reading = QSqlDatabase::database(m_ownConnection, false);
        reading.rollback(); // ends the cursor's transaction
        reading.close();
    }
    QSqlDatabase::removeDatabase(m_ownConnection);
    m_ownConnection.clear();
}

int ReportCursor::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ReportCursor::next(QVariantList &row)
{
    if (m_atEnd)
        return false;
    if (m_rowsRead % rowsPerStep == 0)
        ReportRunControl::step(m_control, ReportProgress::Stage::Reading, m_rowsRead);
    if (!nextRow()) {
        m_atEnd = true;
        m_query.finish();
        return false;
    }
    const int count = int(m_fields.size());
    row.resize(count);
    for (int f = 0; f < count; ++f)
        row[f] = m_query.value(f);
    ++m_rowsRead;
    return true;
}

int ReportCursor::openCount()
{
    return openCursors.load();
}
