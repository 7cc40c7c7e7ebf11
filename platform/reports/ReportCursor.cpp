#include "platform/reports/ReportCursor.h"

#include "platform/data/SqlCollation.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/TParams.h"
#include "platform/data/TSqlQuery.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportRowReader.h"
#include "platform/reports/ReportRunControl.h"

#include <QDate>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace {

std::atomic_int openCursors { 0 };
constexpr qint64 rowsPerStep = 256;
// The longest the reader waits for rows in one go: between two waits the
// run's control is stepped (its progress callback may process events).
constexpr int waitSliceMs = 20;
std::atomic_int waitLimitMs { 5 * 60 * 1000 };

QVariant convertedValue(
    const ReportParameter &declared, const TParam &param, const QString &queryName)
{
    if (param.IsNull())
        return QVariant();
    // Texts leave before the trimming below, so their blanks and empty values survive. For the
    // other types a blank text becomes null.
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
        // The plain form is tried first, so "1.234" is read with a decimal point. "1.234,5" fails
        // there, and the Brazilian reading gives 1234.5.
        if (!ok)
            converted = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text, &ok);
        break;
    case ReportParamType::Date: {
        // A real date is taken as it is; anything else goes through its text, day first and then
        // ISO, so "05/03/2024" is 5 March.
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
        // A declared parameter that was not given is bound as null; only an undeclared one is an
        // error. The value is looked up by its declared name but added under the SQL's spelling.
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
    // Must be set before the query runs; rows are then read in one direction and need not be
    // cached for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        queryFailed(name, query);
    TSqlQuery::bindParams(query, sql, values);
    if (!query.exec())
        queryFailed(name, query);
}

QVariantMap firstRow(QSqlQuery &query)
{
    const QStringList names = TSqlQuery::uniqueColumnNames(query.record());
    // Without a row the columns are still entered, with null values, so a lookup's fields exist
    // even when it found nothing.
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
    openMain(def, params, db);
    ++openCursors;
}

void ReportCursor::openMain(
    const ReportDefinition &def, const TParams &params, const QSqlDatabase &db)
{
    const ReportQuery &main = def.queries.first();
    m_mainName = main.name;
    const QString sql = main.sqlFor(SqlDialect::forDatabase(db)->engine());
    const TParams values = boundValues(sql, def, params, main.name);
    QVariantMap bound;
    for (const QString &name : TParams::placeholdersOf(sql)) {
        const TParam *value = values.FindParam(name);
        bound.insert(name, value ? value->Value() : QVariant());
    }
    m_reader = std::make_unique<ReportRowReader>(db, m_mainName, sql, bound);
    m_waiting.start();
    while (!m_reader->waitOpened(waitSliceMs))
        waited();
    if (!m_reader->failure().isEmpty())
        throw ReportError(m_reader->failure());
    for (const QString &name : m_reader->fields())
        m_fields.append(name.toUpper());
}

// Between two slices of a wait for rows: the run's control is stepped and
// told of the wait (its callback runs in whatever stage the run is; a
// cancelled run stops the query on the server at once), and a query that
// gave no row for the wait limit is stopped and fails.
void ReportCursor::waited()
{
    try {
        ReportRunControl::step(m_control, ReportProgress::Stage::Reading, m_rowsRead);
        if (m_control)
            m_control->waiting();
        if (m_waitHook)
            m_waitHook();
    } catch (...) {
        m_reader->interrupt();
        throw;
    }
    const int limit = waitLimitMs.load();
    if (m_waiting.elapsed() < limit)
        return;
    m_reader->interrupt();
    const QString seconds = QLocale(QLocale::Portuguese, QLocale::Brazil)
                                .toString(limit / 1000.0, 'f', limit % 1000 ? 1 : 0);
    throw ReportError(QStringLiteral("A consulta \"%1\" do relatório não trouxe dados em %2 s e "
                                     "foi interrompida. Tente de novo em instantes ou com menos "
                                     "dados; se persistir, avise o suporte.")
                          .arg(m_mainName, seconds));
}

// The next row of the main query, as the reader hands them over.
bool ReportCursor::nextRow(QVariantList &row)
{
    if (m_rows.empty()) {
        m_waiting.start();
        while (!m_reader->take(m_rows, waitSliceMs)) {
            if (m_reader->atEnd()) {
                if (!m_reader->failure().isEmpty())
                    throw ReportError(m_reader->failure());
                return false;
            }
            waited();
        }
    }
    row = std::move(m_rows.front());
    m_rows.pop_front();
    return true;
}

void ReportCursor::setWaitLimit(int ms)
{
    waitLimitMs.store(ms);
}

int ReportCursor::waitLimit()
{
    return waitLimitMs.load();
}

ReportCursor::~ReportCursor()
{
    m_reader.reset();
    --openCursors;
}

// Gives the position of a column in the rows of next, in any letter case, or -1 when the query has
// no such column.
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
    if (!nextRow(row)) {
        m_atEnd = true;
        m_reader.reset();
        return false;
    }
    row.resize(m_fields.size());
    ++m_rowsRead;
    return true;
}

bool ReportCursor::rowsReady(qsizetype rows) const
{
    return m_atEnd || qsizetype(m_rows.size()) >= rows || m_reader->ready(rows);
}

int ReportCursor::openCount()
{
    return openCursors.load();
}
