#include "bench/plan/PlanBench.h"

#include "bench/common/BenchServer.h"
#include "bench/plan/PlanArguments.h"
#include "bench/plan/ReferenceReports.h"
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
const QString operatorCode = QString::fromLatin1(DemoLoader::operatorAll);

QSqlQuery exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL: statements without values run as they are.
    const bool done = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (!done)
        throw DbError(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!values.isEmpty() && !query.exec())
        throw DbError(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
    return query;
}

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
    exec(db, QStringLiteral("CREATE TABLE BENCHDIA (DTDIA DATE NOT NULL PRIMARY KEY)"));
}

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
    const int count = int(columns.count(u',')) + 1;
    while (read.next()) {
        for (int i = 0; i < count; ++i) {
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
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        throw DbError(QStringLiteral("%1: %2").arg(
            QString::fromUtf8(sql), QString::fromUtf8(PQerrorMessage(connection))));
    constexpr qsizetype chunk = 256 * 1024;
    bool sent = true;
    for (qsizetype at = 0; sent && at < text.size(); at += chunk)
        sent = PQputCopyData(
                   connection, text.constData() + at, int(std::min(chunk, text.size() - at)))
            == 1;
    const bool ended = PQputCopyEnd(connection, sent ? nullptr : "not sent") == 1;
    PGresult *result = PQgetResult(connection);
    const bool done = sent && ended && PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
    if (!done)
        throw DbError(QStringLiteral("COPY into %1 failed: %2")
                          .arg(table, QString::fromUtf8(PQerrorMessage(connection))));
}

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

} // namespace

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
    m_last = m_first.addDays(periodDays - 1);
}

PlanBench::Figures PlanBench::run()
{
    createScratchTables(m_db);
    BenchServer server(m_serverProgram, m_db, m_url, operatorCode);
    rpc::Client &client = server.client();

    Figures figures;
    qint64 plan = 0;
    qint64 list = 0;
    if (SqlDialect::forDatabase(m_db)->engine() == SqlDialect::Engine::PostgreSQL)
        staleStatistics(client);
    for (int i = 0; i < m_runs; ++i) {
        if (plan)
            deletePlan(client, plan, list);
        double time = 0;
        try {
            time = timePlan(client, &plan, &list);
        } catch (const std::exception &e) {
            throw std::runtime_error(
                QStringLiteral("%1\nserver log:\n%2")
                    .arg(QString::fromUtf8(e.what()), server.process().errors().right(2000))
                    .toStdString());
        }
        figures.planSeconds = i == 0 ? time : std::min(figures.planSeconds, time);
    }
    figures.serverPeakBytes = server.process().peakMemory();
    for (int i = 0; i < m_runs; ++i) {
        const double time = timeReports(plan, list, figures);
        figures.reportSeconds = i == 0 ? time : std::min(figures.reportSeconds, time);
    }
    figures.planRows = count(
        m_db, QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?"), { plan });
    for (int i = 0; i < m_runs; ++i) {
        const double time = timeReference(&figures.referenceRows);
        figures.referenceSeconds = i == 0 ? time : std::min(figures.referenceSeconds, time);
    }
    timeReferenceReports(list, figures);
    for (int i = 0; i < m_runs; ++i) {
        const double time = timeBulkWrite(plan);
        figures.bulkSeconds = i == 0 ? time : std::min(figures.bulkSeconds, time);
    }
    for (int i = 0; isPostgres(m_db) && i < m_runs; ++i) {
        const double time = timeCopy(plan);
        figures.copySeconds = i == 0 ? time : std::min(figures.copySeconds, time);
    }
    deletePlan(client, plan, list);
    server.process().stop();
    figures.serverLog = server.process().errors();
    dropScratchTables(m_db);
    return figures;
}

double PlanBench::timePlan(rpc::Client &client, qint64 *plan, qint64 *list)
{
    QList<Argument> args = allOfPeriodPlanArguments(m_first, m_last, operatorCode);
    QElapsedTimer timer;
    timer.start();
    const Value answer = client.call(QStringLiteral("KRD06300.rdmPesqConsProd.ProConsPlan"), args);
    const double time = seconds(timer);
    const QString planText = answer.toArray().value(0).toString();
    if (!planText.startsWith(QLatin1Char('_')))
        throw std::runtime_error(
            QStringLiteral("the server refused the plan: %1").arg(planText).toStdString());
    *plan = planText.mid(1).toLongLong();
    *list = answer.toArray().value(1).toString().toLongLong();
    return time;
}

// The usual state of a database in use: the planner's statistics of the plan
// tables were gathered while other plans were there, and know nothing of the
// plan a report is about to read. Autovacuum is kept out of this database's
// plan tables so that only the analysis here, and whatever the server does
// itself, changes them.
void PlanBench::staleStatistics(rpc::Client &client)
{
    for (const char *table : { "CONSPLAN", "LISTAPROD" })
        exec(m_db,
            QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)")
                .arg(QLatin1String(table)));
    qint64 plan = 0;
    qint64 list = 0;
    timePlan(client, &plan, &list);
    exec(m_db, QStringLiteral("ANALYZE CONSPLAN"));
    exec(m_db, QStringLiteral("ANALYZE LISTAPROD"));
    deletePlan(client, plan, list);
}

void PlanBench::deletePlan(rpc::Client &client, qint64 plan, qint64 list)
{
    QList<Argument> planArg { { Value(QStringLiteral("_%1").arg(plan)), true } };
    client.call(QStringLiteral("KRD06300.rdmPesqConsProd.DelConsPlan"), planArg);
    QList<Argument> listArg { { Value(QString::number(list)), true } };
    client.call(QStringLiteral("KRD06300.rdmPesqConsProd.DelLista"), listArg);
}

// What a straightforward implementation writes: every menu dish and recipe
// line, every planned diner count and per-capita product, every fixed product
// on every day, for the operator's branches and the leaf products.
double PlanBench::timeReference(qint64 *rows)
{
    exec(m_db, QStringLiteral("DELETE FROM BENCHDIARIO"));
    exec(m_db, QStringLiteral("DELETE FROM BENCHDIA"));
    for (QDate day = m_first; day <= m_last; day = day.addDays(1))
        exec(m_db, QStringLiteral("INSERT INTO BENCHDIA (DTDIA) VALUES (?)"), { day });
    const QString branches
        = QStringLiteral("IN (SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = ?)");
    const QString insert
        = QStringLiteral("INSERT INTO BENCHDIARIO (NRCONSPLAN, CDFILIAL, CDSERVFILI, DTCONSUMO,"
                         " IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO) ");
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(m_db);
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
    const double time = seconds(timer);
    *rows = count(m_db, QStringLiteral("SELECT COUNT(*) FROM BENCHDIARIO"));
    return time;
}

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
    read.finish();

    const bool postgres = SqlDialect::forDatabase(m_db)->engine() == SqlDialect::Engine::PostgreSQL;
    using Type = BulkInserter::Type;
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(m_db);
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
    inserter.finish();
    transaction.commit();
    return seconds(timer);
}

namespace {

TParams reportParams(
    const ReportDefinition &def, qint64 plan, qint64 list, const QDate &first, const QDate &last)
{
    TParams params = def.declaredParams();
    setPlanReportParams(params, plan, list, first, last);
    return params;
}

// The first page as the outputs get it: a cursor over the query and the
// layout of its first page.
double timeFirstPage(const ReportDefinition &def, const TParams &params, QSqlDatabase db)
{
    QElapsedTimer timer;
    timer.start();
    ReportCursor cursor(def, params, db);
    ReportLayout layout(def, cursor, params);
    ReportPage page;
    layout.nextPage(page);
    return seconds(timer);
}

} // namespace

double PlanBench::timeReports(qint64 plan, qint64 list, Figures &figures)
{
    const ReportStore store(m_db);
    const bool first = figures.reports.isEmpty();
    // The first layout in the process loads the fonts; it is not a report's cost.
    static bool fontsLoaded = false;
    if (!fontsLoaded) {
        for (const StoredReport &report : store.list(QStringLiteral("KRD063"))) {
            const ReportDefinition def = store.load(report.code, report.name);
            timeFirstPage(def, reportParams(def, plan, list, m_first, m_last), m_db);
            break;
        }
        fontsLoaded = true;
    }
    double total = 0;
    figures.reportRows = 0;
    int index = 0;
    for (const StoredReport &report : store.list(QStringLiteral("KRD063"))) {
        const ReportDefinition def = store.load(report.code, report.name);
        if (first)
            figures.reports.append({ report.name });
        ReportFigures &f = figures.reports[index++];
        const TParams params = reportParams(def, plan, list, m_first, m_last);
        QElapsedTimer timer;
        timer.start();
        f.rows = ReportQueryRunner::run(def, params, m_db).rows.size();
        const double query = seconds(timer);
        const double page = timeFirstPage(def, params, m_db);
        TParams alphabetical = params;
        alphabetical.ParamByName(QStringLiteral("P_ORDENA")).SetAsString(QStringLiteral("1"));
        const double alphabeticalPage = timeFirstPage(def, alphabetical, m_db);
        f.querySeconds = first ? query : std::min(f.querySeconds, query);
        f.firstPageSeconds = first ? page : std::min(f.firstPageSeconds, page);
        f.alphabeticalFirstPageSeconds
            = first ? alphabeticalPage : std::min(f.alphabeticalFirstPageSeconds, alphabeticalPage);
        total += query;
        figures.reportRows += f.rows;
    }
    return total;
}

// The reports over the daily-detail rows that timeReference() left in
// BENCHDIARIO (plan 1), once: they take several times the stored reports.
void PlanBench::timeReferenceReports(qint64 list, Figures &figures)
{
    const ReportStore store(m_db);
    for (ReportFigures &f : figures.reports) {
        ReportDefinition def = store.load(QStringLiteral("KRD063"), f.name);
        const QString sql = ReferenceReports::dailyDetailQuery(f.name);
        if (sql.isEmpty())
            continue;
        def.queries.first().sqlite = sql;
        def.queries.first().postgresql = sql;
        f.referenceFirstPageSeconds
            = timeFirstPage(def, reportParams(def, 1, list, m_first, m_last), m_db);
    }
}

// A plain COPY of the plan's own rows, prepared as COPY text beforehand, into
// tables shaped like CONSPLAN, CONSPLANPROD and CONSPLANSERV, in one transaction.
double PlanBench::timeCopy(qint64 plan)
{
    const QString planColumns = QStringLiteral(
        "NRCONSPLAN, NRLINHA, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO");
    const QString productColumns
        = QStringLiteral("NRCONSPLAN, CDPRODUTO, CDPRODGRUPO, IDTIPOCONS, CDPRATO, QTCONSUMO");
    const QByteArray planRows = copyText(m_db, QStringLiteral("CONSPLAN"), planColumns, plan);
    const QByteArray productRows
        = copyText(m_db, QStringLiteral("CONSPLANPROD"), productColumns, plan);
    const QString orderColumns = QStringLiteral("NRCONSPLAN, NRLINHAALFA, NRLINHA");
    const QByteArray orderRows = copyText(m_db, QStringLiteral("CONSPLANALFA"), orderColumns, plan);
    exec(m_db, QStringLiteral("DELETE FROM BENCHPLANO"));
    exec(m_db, QStringLiteral("DELETE FROM BENCHPLANOPROD"));
    exec(m_db, QStringLiteral("DELETE FROM BENCHPLANOALFA"));
    const QString serviceColumns = QStringLiteral(
        "NRCONSPLAN, NRLINHA, CDFILIAL, CDSERVFILI, IDTIPOCONS, CDPRODUTO, QTCONSUMO");
    const QByteArray serviceRows
        = copyText(m_db, QStringLiteral("CONSPLANSERV"), serviceColumns, plan);
    const QByteArray serviceOrderRows
        = copyText(m_db, QStringLiteral("CONSPLANSERVALFA"), orderColumns, plan);
    exec(m_db, QStringLiteral("DELETE FROM BENCHPLANOSERV"));
    exec(m_db, QStringLiteral("DELETE FROM BENCHPLANOSERVALFA"));
    PGconn *connection = *static_cast<PGconn *const *>(m_db.driver()->handle().data());
    QElapsedTimer timer;
    timer.start();
    Transaction transaction(m_db);
    copyInto(connection, QStringLiteral("BENCHPLANO"), planColumns, planRows);
    copyInto(connection, QStringLiteral("BENCHPLANOPROD"), productColumns, productRows);
    copyInto(connection, QStringLiteral("BENCHPLANOALFA"), orderColumns, orderRows);
    copyInto(connection, QStringLiteral("BENCHPLANOSERV"), serviceColumns, serviceRows);
    copyInto(connection, QStringLiteral("BENCHPLANOSERVALFA"), orderColumns, serviceOrderRows);
    transaction.commit();
    return seconds(timer);
}
