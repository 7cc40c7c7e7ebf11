#include "bench/plan/PlanBench.h"

#include "bench/common/BenchServer.h"
#include "bench/plan/PlanArguments.h"
#include "bench/plan/ReferenceReports.h"
#include "contract/RemoteMethods.h"
#include "db/BulkInserter.h"
#include "db/DbError.h"
#include "db/DemoLoader.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportQueryRunner.h"
#include "platform/reports/ReportStore.h"
#include "platform/rpc/Value.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <libpq-fe.h>
#include <tuple>
#include <vector>

using rpc::Argument;
using rpc::Value;

namespace {

constexpr int periodDays = 31;
// Used for the server and also to select the branches in timeReference(), so both sides cover the
// same operator's branches.
const QString operatorCode = QString::fromLatin1(DemoLoader::operatorAll);

// Runs one statement and throws DbError with the SQL and the driver's text on failure. Values are
// bound by position, in the order of the question marks.
QSqlQuery exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    // Has to be set before the statement runs; rows can then be read once, front to back, without
    // the driver keeping them for going back.
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL: statements without values run as they are.
    const bool done = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
    // With values, done tells only that the prepare worked; execution is checked separately after
    // binding.
    if (!done)
        throw DbError(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!values.isEmpty() && !query.exec())
        throw DbError(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
    return query;
}

// The first column of the first row as a number, or 0 when the query returns no row.
qint64 count(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query = exec(db, sql, values);
    return query.next() ? query.value(0).toLongLong() : 0;
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// The scratch tables of the side-by-side measurements, in a database made
// for the benchmark.
void createScratchTables(QSqlDatabase db)
{
    // The primary key admits one row per plan, branch, service, day, kind, dish and product, so
    // the inserts of timeReference() fail if their joins produce a duplicate.
    exec(db,
        QStringLiteral(
            "CREATE TABLE BENCHDIARIO (NRCONSPLAN INTEGER NOT NULL, CDFILIAL VARCHAR(4) NOT NULL,"
            " CDSERVFILI VARCHAR(5) NOT NULL, DTCONSUMO DATE NOT NULL, IDTIPOCONS VARCHAR(1) NOT "
            "NULL,"
            " CDPRATO VARCHAR(10) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL,"
            " QTCONSUMO NUMERIC(15, 4) NOT NULL, PRIMARY KEY (NRCONSPLAN, CDFILIAL, CDSERVFILI,"
            " DTCONSUMO, IDTIPOCONS, CDPRATO, CDPRODUTO))"));
    exec(db,
        QStringLiteral("CREATE TABLE BENCHPLANO (NRCONSPLAN INTEGER NOT NULL,"
                       " NRLINHA INTEGER NOT NULL, CDFILIAL VARCHAR(4) NOT NULL,"
                       " IDTIPOCONS VARCHAR(1) NOT NULL, CDPRATO VARCHAR(10) NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL, QTCONSUMO NUMERIC(15, 4) NOT NULL)"));
    // Kept up to date during each COPY and bulk insert into the table, so index upkeep is part of
    // those times.
    exec(db, QStringLiteral("CREATE INDEX BENCHPLANO_LINHA ON BENCHPLANO (NRCONSPLAN, NRLINHA)"));
    exec(db,
        QStringLiteral("CREATE TABLE BENCHPLANOPROD (NRCONSPLAN INTEGER NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL, CDPRODGRUPO VARCHAR(10) NOT NULL,"
                       " IDTIPOCONS VARCHAR(1) NOT NULL, CDPRATO VARCHAR(10) NOT NULL,"
                       " QTCONSUMO NUMERIC(15, 4) NOT NULL)"));
    exec(db, QStringLiteral("CREATE INDEX BENCHPLANOPROD_PLANO ON BENCHPLANOPROD (NRCONSPLAN)"));
    exec(db,
        QStringLiteral("CREATE TABLE BENCHPLANOALFA (NRCONSPLAN INTEGER NOT NULL,"
                       " NRLINHAALFA INTEGER NOT NULL, NRLINHA INTEGER NOT NULL,"
                       " PRIMARY KEY (NRCONSPLAN, NRLINHAALFA))"));
    exec(db,
        QStringLiteral("CREATE TABLE BENCHPLANOSERV (NRCONSPLAN INTEGER NOT NULL,"
                       " NRLINHA INTEGER NOT NULL, CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDSERVFILI VARCHAR(5) NOT NULL, IDTIPOCONS VARCHAR(1) NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL, QTCONSUMO NUMERIC(15, 4) NOT NULL)"));
    exec(db,
        QStringLiteral(
            "CREATE INDEX BENCHPLANOSERV_LINHA ON BENCHPLANOSERV (NRCONSPLAN, NRLINHA)"));
    exec(db,
        QStringLiteral("CREATE TABLE BENCHPLANOSERVALFA (NRCONSPLAN INTEGER NOT NULL,"
                       " NRLINHAALFA INTEGER NOT NULL, NRLINHA INTEGER NOT NULL,"
                       " PRIMARY KEY (NRCONSPLAN, NRLINHAALFA))"));
    // Holds one row per day of the period; timeReference() fills it to spread fixed products over
    // the days.
    exec(db, QStringLiteral("CREATE TABLE BENCHDIA (DTDIA DATE NOT NULL PRIMARY KEY)"));
}

// A table added to createScratchTables() has to be named here too. A name that does not exist
// makes DROP TABLE fail and exec() throw.
void dropScratchTables(QSqlDatabase db)
{
    for (const char *table : { "BENCHDIARIO", "BENCHPLANO", "BENCHPLANOPROD", "BENCHPLANOALFA",
             "BENCHPLANOSERV", "BENCHPLANOSERVALFA", "BENCHDIA" })
        exec(db, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
}

bool isPostgres(QSqlDatabase db)
{
    return SqlDialect::forDatabase(db)->engine() == SqlDialect::Engine::PostgreSQL;
}

// The rows of `table` of plan `plan` as COPY text, in the order of `columns`.
QByteArray copyText(QSqlDatabase db, const QString &table, const QString &columns, qint64 plan)
{
    QSqlQuery read = exec(
        db, QStringLiteral("SELECT %1 FROM %2 WHERE NRCONSPLAN = ?").arg(columns, table), { plan });
    QByteArray text;
    // The number of columns follows from the commas: "NRCONSPLAN, NRLINHAALFA, NRLINHA" has two,
    // so three values are read per row.
    const int count = int(columns.count(u',')) + 1;
    while (read.next()) {
        for (int i = 0; i < count; ++i) {
            // A tab between columns and a newline after each row is the default layout of COPY's
            // text format.
            if (i > 0)
                text += '\t';
            text += read.value(i).toString().toUtf8();
        }
        text += '\n';
    }
    return text;
}

// COPY `text` into `table` through the connection's own libpq handle.
void copyInto(
    PGconn *connection, const QString &table, const QString &columns, const QByteArray &text)
{
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns).toUtf8();
    PGresult *started = PQexec(connection, sql.constData());
    // The status has to be read before PQclear() frees the result.
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        throw DbError(QStringLiteral("%1: %2").arg(
            QString::fromUtf8(sql), QString::fromUtf8(PQerrorMessage(connection))));
    // Pieces need not end at a row boundary. A text of 600000 bytes goes out as 262144, 262144 and
    // 75712 bytes, and each length fits the int that libpq takes.
    constexpr qsizetype chunk = 256 * 1024;
    bool sent = true;
    for (qsizetype at = 0; sent && at < text.size(); at += chunk)
        sent = PQputCopyData(
                   connection, text.constData() + at, int(std::min(chunk, text.size() - at)))
            == 1;
    // A message instead of null tells the server to fail the COPY, so a text that was sent only in
    // part is not stored as if it were whole.
    const bool ended = PQputCopyEnd(connection, sent ? nullptr : "not sent") == 1;
    PGresult *result = PQgetResult(connection);
    const bool done = sent && ended && PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    // libpq requires results to be read until null comes back; otherwise the connection stays busy
    // and the COMMIT that follows on it could not run.
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
    if (!done)
        throw DbError(QStringLiteral("COPY into %1 failed: %2")
                          .arg(table, QString::fromUtf8(PQerrorMessage(connection))));
}

// Opens a write transaction in the engine's own dialect when constructed. The work done after that
// becomes permanent only through commit().
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db)
        : m_db(db)
    {
        exec(m_db, SqlDialect::forDatabase(m_db)->beginWriteTransaction());
    }
    void commit() { exec(m_db, QStringLiteral("COMMIT")); }

private:
    QSqlDatabase m_db;
};

// The tables a plan writes, each with the scratch table shaped like it and
// the columns a COPY writes.
struct PlanTable
{
    const char *table;
    const char *scratch;
    const char *columns;
};
// A column list serves both the SELECT in copyText() and the COPY in copyInto(), so the two orders
// cannot drift apart. rowsWritten() goes through the same entries, so a table added here is
// counted as well as copied.
constexpr PlanTable planTables[] = {
    { "CONSPLAN", "BENCHPLANO",
        "NRCONSPLAN, NRLINHA, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO" },
    { "CONSPLANPROD", "BENCHPLANOPROD",
        "NRCONSPLAN, CDPRODUTO, CDPRODGRUPO, IDTIPOCONS, CDPRATO, QTCONSUMO" },
    { "CONSPLANALFA", "BENCHPLANOALFA", "NRCONSPLAN, NRLINHAALFA, NRLINHA" },
    { "CONSPLANSERV", "BENCHPLANOSERV",
        "NRCONSPLAN, NRLINHA, CDFILIAL, CDSERVFILI, IDTIPOCONS, CDPRODUTO, QTCONSUMO" },
    { "CONSPLANSERVALFA", "BENCHPLANOSERVALFA", "NRCONSPLAN, NRLINHAALFA, NRLINHA" },
};

// Run 0 overwrites whatever best held, and later runs can only lower it: 1.2, 0.9 and 1.1 s leave
// 0.9. The run number therefore has to start at 0.
template <typename Measure> void keepBest(double &best, int run, Measure measure)
{
    const double time = measure();
    best = run == 0 ? time : std::min(best, time);
}

} // namespace

// At least one run is forced, since measurePlan() would otherwise return without having made a
// plan.
PlanBench::PlanBench(const QString &serverProgram, QSqlDatabase db, const QString &url,
    const DemoScale &scale, int runs)
    : m_serverProgram(serverProgram)
    , m_db(db)
    , m_url(url)
    , m_scale(scale)
    , m_runs(std::max(1, runs))
{
    // From the first menu day of the first branch: the demo menus start a
    // quarter of their days before each branch's processing date.
    m_first = DemoLoader::baseDate().addDays(-(scale.days / 4));
    // Both ends belong to the period, hence the minus one. With 60 days in the scale, m_first is
    // 15 days before the base date and m_last 15 days after it, 31 days in all.
    m_last = m_first.addDays(periodDays - 1);
}

PlanBench::Figures PlanBench::run()
{
    createScratchTables(m_db);
    BenchServer server(m_serverProgram, m_db, m_url, operatorCode);
    rpc::Client &client = server.client();

    Figures figures;
    try {
        if (isPostgres(m_db))
            staleStatistics(client);
        describeReports(figures);
        // The plan with every view (ProConsPlanVisoes with all of them): the
        // reports' queries and the references are measured on it.
        Plan plan;
        figures.plans.append(measurePlan(client, std::nullopt, plan));
        figures.planSeconds = figures.plans.first().planSeconds;
        figures.planRows = count(m_db,
            QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?"), { plan.number });
        for (int i = 0; i < m_runs; ++i)
            keepBest(figures.reportSeconds, i, [&] { return timeReports(plan, i, figures); });
        for (int i = 0; i < m_runs; ++i)
            keepBest(
                figures.referenceSeconds, i, [&] { return timeReference(&figures.referenceRows); });
        timeReferenceReports(plan.list, figures);
        for (int i = 0; i < m_runs; ++i)
            keepBest(figures.bulkSeconds, i, [&] { return timeBulkWrite(plan.number); });
        deletePlan(client, plan);
        // Each set of views a report reads in one order: its own plan.
        QList<QStringList> sets;
        for (const ReportFigures &report : std::as_const(figures.reports)) {
            for (const OrderFigures *order : { &report.byCode, &report.alphabetical }) {
                if (!sets.contains(order->views))
                    sets.append(order->views);
            }
        }
        for (const QStringList &views : std::as_const(sets)) {
            Plan made;
            figures.plans.append(measurePlan(client, views, made));
            timeFirstPages(made, figures.plans.last(), figures);
            deletePlan(client, made);
            if (isPostgres(m_db)) {
                Plan stale;
                planUnknownToStatistics(client, views, stale);
                timeFirstPages(stale, figures.plans.last(), figures, true);
                deletePlan(client, stale);
            }
        }
    } catch (const std::exception &e) {
        throw std::runtime_error(
            QStringLiteral("%1\nserver log:\n%2")
                .arg(QString::fromUtf8(e.what()), server.process().errors().right(2000))
                .toStdString());
    }
    figures.serverPeakBytes = server.process().peakMemory();
    server.process().stop();
    figures.serverLog = server.process().errors();
    dropScratchTables(m_db);
    return figures;
}

// Makes the same plan m_runs times and keeps the best time. The plan of the last run is left in
// the database and returned through plan, and the caller has to delete it.
PlanBench::PlanFigures PlanBench::measurePlan(
    rpc::Client &client, const std::optional<QStringList> &views, Plan &plan)
{
    PlanFigures figures;
    figures.everyView = !views;
    figures.views = views ? *views : everyPlanView();
    Plan made;
    for (int i = 0; i < m_runs; ++i) {
        // Skipped in the first run, when the number is still 0. Deleting the previous plan happens
        // outside the timer and keeps copies from piling up in the tables.
        if (made.number)
            deletePlan(client, made);
        keepBest(figures.planSeconds, i, [&] { return timePlan(client, views, made); });
    }
    figures.rows = rowsWritten(made.number);
    // COPY exists only on PostgreSQL; on another engine the loop does not run and copySeconds
    // keeps its initial value.
    for (int i = 0; isPostgres(m_db) && i < m_runs; ++i)
        keepBest(figures.copySeconds, i, [&] { return timeCopy(made.number); });
    plan = made;
    return figures;
}

double PlanBench::timePlan(rpc::Client &client, const std::optional<QStringList> &views, Plan &plan)
{
    QList<Argument> args
        = allOfPeriodPlanArguments(m_first, m_last, operatorCode, views ? *views : everyPlanView());
    const QString method = PesqConsProdContract::proConsPlanVisoes().qualifiedName();
    QElapsedTimer timer;
    timer.start();
    const Value answer = client.call(method, args);
    const double time = seconds(timer);
    const QString planText = answer.toArray().value(0).toString();
    if (!planText.startsWith(QLatin1Char('_')))
        throw std::runtime_error(
            QStringLiteral("the server refused the plan: %1").arg(planText).toStdString());
    plan.number = planText.mid(1).toLongLong();
    plan.list = answer.toArray().value(1).toString().toLongLong();
    return time;
}

// The usual state of a database in use: the planner's statistics of the plan
// tables were gathered while other plans were there, and know nothing of the
// plan a report is about to read. Autovacuum is kept out of this database's
// plan tables so that only the analysis here, and whatever the server does
// itself, changes them.
void PlanBench::staleStatistics(rpc::Client &client)
{
    for (const char *table : { "CONSPLAN", "CONSPLANALFA", "CONSPLANPROD", "CONSPLANSERV",
             "CONSPLANSERVALFA", "LISTAPROD" })
        exec(m_db,
            QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)")
                .arg(QLatin1String(table)));
    Plan plan;
    timePlan(client, std::nullopt, plan);
    exec(m_db, QStringLiteral("ANALYZE CONSPLAN"));
    exec(m_db, QStringLiteral("ANALYZE LISTAPROD"));
    deletePlan(client, plan);
}

// A plan with `views` written while a connection of the benchmark holds the
// lock that ANALYZE takes on every plan table: the server's refresh of their
// statistics gives up (after its wait), and the reports meet statistics that
// know only earlier plans, as when autovacuum or another plan held the lock.
void PlanBench::planUnknownToStatistics(rpc::Client &client, const QStringList &views, Plan &plan)
{
    const QString name = QStringLiteral("krd-bench-plan-lock");
    {
        QSqlDatabase locker = QSqlDatabase::cloneDatabase(m_db, name);
        if (!locker.open() || !locker.transaction())
            throw std::runtime_error(locker.lastError().text().toStdString());
        exec(locker,
            QStringLiteral("LOCK TABLE CONSPLAN, CONSPLANALFA, CONSPLANPROD, CONSPLANSERV,"
                           " CONSPLANSERVALFA, LISTAPROD IN SHARE UPDATE EXCLUSIVE MODE"));
        timePlan(client, views, plan);
        locker.rollback();
        locker.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void PlanBench::deletePlan(rpc::Client &client, const Plan &plan)
{
    QList<Argument> planArg { { Value(QStringLiteral("_%1").arg(plan.number)), true } };
    client.call(PesqConsProdContract::delConsPlan().qualifiedName(), planArg);
    QList<Argument> listArg { { Value(QString::number(plan.list)), true } };
    client.call(PesqConsProdContract::delLista().qualifiedName(), listArg);
}

// Every row a plan wrote, views included.
qint64 PlanBench::rowsWritten(qint64 plan)
{
    qint64 rows = 0;
    for (const PlanTable &table : planTables)
        rows += count(m_db,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NRCONSPLAN = ?")
                .arg(QLatin1String(table.table)),
            { plan });
    return rows;
}

// What a straightforward implementation writes: every menu dish and recipe
// line, every planned diner count and per-capita product, every fixed product
// on every day, for the operator's branches and the leaf products.
double PlanBench::timeReference(qint64 *rows)
{
    // Emptying the tables and filling in the days happens before the timer starts. Each run thus
    // begins with an empty BENCHDIARIO, and the rows of the last run remain for
    // timeReferenceReports().
    exec(m_db, QStringLiteral("DELETE FROM BENCHDIARIO"));
    exec(m_db, QStringLiteral("DELETE FROM BENCHDIA"));
    for (QDate day = m_first; day <= m_last; day = day.addDays(1))
        exec(m_db, QStringLiteral("INSERT INTO BENCHDIA (DTDIA) VALUES (?)"), { day });
    // Ends each of the three statements below, so its question mark comes last and operatorCode
    // has to be the last value bound.
    const QString branches
        = QStringLiteral("IN (SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = ?)");
    const QString insert
        = QStringLiteral("INSERT INTO BENCHDIARIO (NRCONSPLAN, CDFILIAL, CDSERVFILI, DTCONSUMO,"
                         " IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO) ");
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(m_db);
    // Menu dishes broken down by recipe: a dish planned for 200 meals with a portion of 0.15 gives
    // 30 of the product. The join to PRODUTO keeps products of level 3, the level the other two
    // statements also ask for.
    exec(m_db,
        insert
            + QStringLiteral(
                "SELECT 1, C.CDFILIAL, C.CDSERVFILI, C.DTCARDAPIO, 'C', C.CDPRATO, FT.CDPRODUTO,"
                " C.QTREFEICAO * FT.QTPORCAO"
                " FROM CARDAPIO C JOIN FICHATEC FT ON FT.CDPRATO = C.CDPRATO"
                " JOIN PRODUTO P ON P.CDPRODUTO = FT.CDPRODUTO AND P.CDNVPRODUTO = 3"
                " WHERE C.DTCARDAPIO BETWEEN ? AND ? AND C.CDFILIAL ")
            + branches,
        { m_first, m_last, operatorCode });
    // Planned diners times the per-capita quantity. These rows belong to no dish, so CDPRATO is
    // empty, which the primary key accepts where it would reject null.
    exec(m_db,
        insert
            + QStringLiteral(
                "SELECT 1, R.CDFILIAL, R.CDSERVFILI, R.DTREFEICAO, 'P', '', PC.CDPRODUTO,"
                " R.QTREFEICAO * PC.QTPERCAPITA"
                " FROM PREVREFEICAO R JOIN PERCAPITA PC"
                " ON PC.CDFILIAL = R.CDFILIAL AND PC.CDSERVFILI = R.CDSERVFILI"
                " JOIN PRODUTO P ON P.CDPRODUTO = PC.CDPRODUTO AND P.CDNVPRODUTO = 3"
                " WHERE R.DTREFEICAO BETWEEN ? AND ? AND R.CDFILIAL ")
            + branches,
        { m_first, m_last, operatorCode });
    // The cross join repeats each fixed product for every day in BENCHDIA: 10 products over 31
    // days make 310 rows. The period comes from that table, so no dates are bound here.
    exec(m_db,
        insert
            + QStringLiteral(
                "SELECT 1, CF.CDFILIAL, CF.CDSERVFILI, D.DTDIA, 'F', '', CF.CDPRODUTO, CF.QTDIARIA"
                " FROM CONSFIXO CF CROSS JOIN BENCHDIA D"
                " JOIN PRODUTO P ON P.CDPRODUTO = CF.CDPRODUTO AND P.CDNVPRODUTO = 3"
                " WHERE CF.CDFILIAL ")
            + branches,
        { operatorCode });
    transaction.commit();
    // Read after the commit, so making the rows durable is part of the reference time; counting
    // them is not.
    const double time = seconds(timer);
    *rows = count(m_db, QStringLiteral("SELECT COUNT(*) FROM BENCHDIARIO"));
    return time;
}

// Writes the CONSPLAN rows of a plan into BENCHPLANO with BulkInserter. They are read into memory
// before the timer starts, so the time covers writing and committing only.
double PlanBench::timeBulkWrite(qint64 plan)
{
    exec(m_db, QStringLiteral("DELETE FROM BENCHPLANO"));
    std::vector<std::tuple<qint64, QString, QString, QString, QString, double>> rows;
    QSqlQuery read = exec(m_db,
        QStringLiteral("SELECT NRLINHA, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO"
                       " FROM CONSPLAN WHERE NRCONSPLAN = ?"),
        { plan });
    while (read.next())
        rows.emplace_back(read.value(0).toLongLong(), read.value(1).toString(),
            read.value(2).toString(), read.value(3).toString(), read.value(4).toString(),
            read.value(5).toDouble());
    // Releases the finished SELECT before the same connection starts the write transaction.
    read.finish();

    const bool postgres = SqlDialect::forDatabase(m_db)->engine() == SqlDialect::Engine::PostgreSQL;
    using Type = BulkInserter::Type;
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(m_db);
    // The values passed to add() below have to follow this column order, with the plan number
    // first.
    BulkInserter inserter(m_db, QStringLiteral("BENCHPLANO"),
        { { QStringLiteral("NRCONSPLAN"), Type::Integer },
            { QStringLiteral("NRLINHA"), Type::Integer },
            { QStringLiteral("CDFILIAL"), Type::Text },
            { QStringLiteral("IDTIPOCONS"), Type::Text }, { QStringLiteral("CDPRATO"), Type::Text },
            { QStringLiteral("CDPRODUTO"), Type::Text },
            { QStringLiteral("QTCONSUMO"), Type::Decimal } },
        postgres ? BulkInserter::Method::ArrayUnnest : BulkInserter::Method::MultiRow);
    for (const auto &[line, branch, kind, dish, product, quantity] : rows)
        inserter.add({ plan, line, branch, kind, dish, product, quantity });
    // Has to come before commit(), so that whatever it still writes belongs to the timed
    // transaction.
    inserter.finish();
    transaction.commit();
    return seconds(timer);
}

namespace {

// Starts from the parameters the report declares and fills in plan, list, period and views.
// P_ORDENA is "1" for alphabetical order and "0" for order by code.
TParams reportParams(const ReportDefinition &def, qint64 plan, qint64 list, const QDate &first,
    const QDate &last, const QStringList &views, bool alphabetical)
{
    TParams params = def.declaredParams();
    setPlanReportParams(params, plan, list, first, last, views);
    params.ParamByName(QStringLiteral("P_ORDENA"))
        .SetAsString(alphabetical ? QStringLiteral("1") : QStringLiteral("0"));
    return params;
}

// The first page as the outputs get it: a cursor over the query and the
// layout of its first page. A report that read no row there was given the
// wrong plan: its time would mean nothing.
double timeFirstPage(const ReportDefinition &def, const TParams &params, QSqlDatabase db)
{
    // The clock covers opening the cursor and laying out one page. It is read before the row
    // check, so the check costs nothing in the result.
    QElapsedTimer timer;
    timer.start();
    ReportCursor cursor(def, params, db);
    ReportLayout layout(def, cursor, params);
    ReportPage page;
    layout.nextPage(page);
    const double time = seconds(timer);
    if (cursor.rowsRead() == 0)
        throw std::runtime_error(QStringLiteral("the report \"%1\" read no row of its plan")
                                     .arg(def.title)
                                     .toStdString());
    return time;
}

} // namespace

// Returns the definition by value, so a caller may change its copy, as timeReferenceReports() does
// with the queries, without touching the stored report.
ReportDefinition PlanBench::load(const QString &report) const
{
    return ReportStore(m_db).load(QStringLiteral("KRD063"), report);
}

// The stored reports and the views each reads in either order.
void PlanBench::describeReports(Figures &figures)
{
    // Sets only names and views; times and row counts are filled in by the measurements that
    // follow.
    for (const StoredReport &report : ReportStore(m_db).list(QStringLiteral("KRD063"))) {
        const TParams declared = load(report.name).declaredParams();
        ReportFigures f;
        f.name = report.name;
        f.byCode.views = PlanViews::viewsRead(declared, false);
        f.alphabetical.views = PlanViews::viewsRead(declared, true);
        figures.reports.append(f);
    }
}

// Every report's query on the plan with every view, every row fetched.
double PlanBench::timeReports(const Plan &plan, int run, Figures &figures)
{
    // Returns this run's total, while each report keeps its own best. If two reports take 1.0 and
    // 2.0 s, then 1.5 and 1.8 s, the best total is 3.0 s although their own bests are 1.0 and 1.8
    // s.
    double total = 0;
    // Started again in each run, so the count ends as the rows of one run and not the sum over
    // runs.
    figures.reportRows = 0;
    for (ReportFigures &f : figures.reports) {
        const ReportDefinition def = load(f.name);
        const TParams params
            = reportParams(def, plan.number, plan.list, m_first, m_last, everyPlanView(), false);
        QElapsedTimer timer;
        timer.start();
        f.rows = ReportQueryRunner::run(def, params, m_db).rows.size();
        const double query = seconds(timer);
        f.querySeconds = run == 0 ? query : std::min(f.querySeconds, query);
        total += query;
        figures.reportRows += f.rows;
    }
    return total;
}

// The first page of each report, in each order, that reads the views of
// plan `plan` (made with `made.views`).
void PlanBench::timeFirstPages(
    const Plan &plan, const PlanFigures &made, Figures &figures, bool stale)
{
    // The first layout in the process loads the fonts; it is not a report's cost.
    static bool fontsLoaded = false;
    for (ReportFigures &f : figures.reports) {
        const ReportDefinition def = load(f.name);
        for (const bool alphabetical : { false, true }) {
            OrderFigures &order = alphabetical ? f.alphabetical : f.byCode;
            if (order.views != made.views)
                continue;
            const TParams params = reportParams(
                def, plan.number, plan.list, m_first, m_last, made.views, alphabetical);
            if (!fontsLoaded) {
                timeFirstPage(def, params, m_db);
                fontsLoaded = true;
            }
            if (!stale)
                order.planSeconds = made.planSeconds;
            double &best = stale ? order.staleFirstPageSeconds : order.firstPageSeconds;
            for (int i = 0; i < m_runs; ++i)
                keepBest(best, i, [&] { return timeFirstPage(def, params, m_db); });
        }
    }
}

// The reports over the daily-detail rows that timeReference() left in
// BENCHDIARIO (plan 1), once in each order: they take several times the
// stored reports.
void PlanBench::timeReferenceReports(qint64 list, Figures &figures)
{
    for (ReportFigures &f : figures.reports) {
        ReportDefinition def = load(f.name);
        const QString sql = ReferenceReports::dailyDetailQuery(f.name);
        // A report without a daily-detail query is passed over and keeps the initial values of its
        // reference times.
        if (sql.isEmpty())
            continue;
        // The text is set for both engines, so the replacement applies whichever one the database
        // uses. Layout and declared parameters stay those of the stored report.
        def.queries.first().sqlite = sql;
        def.queries.first().postgresql = sql;
        for (const bool alphabetical : { false, true }) {
            OrderFigures &order = alphabetical ? f.alphabetical : f.byCode;
            // Plan 1 is the constant that timeReference() writes as NRCONSPLAN; the two have to
            // agree, or the report reads no row and timeFirstPage() throws.
            order.referenceFirstPageSeconds = timeFirstPage(def,
                reportParams(def, 1, list, m_first, m_last, everyPlanView(), alphabetical), m_db);
        }
    }
}

// A plain COPY of what plan `plan` wrote (CONSPLAN, CONSPLANPROD and its
// views), prepared as COPY text beforehand, into tables shaped like them, in
// one transaction.
double PlanBench::timeCopy(qint64 plan)
{
    std::vector<std::pair<const PlanTable *, QByteArray>> texts;
    for (const PlanTable &table : planTables) {
        const QString columns = QLatin1String(table.columns);
        QByteArray text = copyText(m_db, QLatin1String(table.table), columns, plan);
        // Cleared even when the plan wrote nothing to the source table, so that rows copied from
        // an earlier plan do not remain.
        exec(m_db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table.scratch)));
        if (!text.isEmpty())
            texts.emplace_back(&table, std::move(text));
    }
    // The handle is a QVariant holding a PGconn pointer, and data() gives the address of that
    // pointer, hence the extra indirection. It is valid only with Qt's PostgreSQL driver, which
    // measurePlan() makes sure of. Being the same connection, it puts the COPYs inside the
    // transaction begun through Qt.
    PGconn *connection = *static_cast<PGconn *const *>(m_db.driver()->handle().data());
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(m_db);
    for (const auto &[table, text] : texts)
        copyInto(connection, QLatin1String(table->scratch), QLatin1String(table->columns), text);
    // The commit is timed too, as in timeBulkWrite(), so the two write times can be compared.
    transaction.commit();
    return seconds(timer);
}
