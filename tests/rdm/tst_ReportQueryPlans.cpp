// The stored KRD063 reports on PostgreSQL over a plan whose tables the query
// planner knows nothing of: a plan written while the test holds the lock that
// ANALYZE needs, on tables never analysed (a fresh database), and again once
// the statistics know only an earlier plan (stale, every estimate of the new
// plan at one row). Each report's query, in each order, is run as the report
// engine runs it (a cursor, planned for its first rows, the values bound as
// parameters) under EXPLAIN ANALYZE: it must give the same rows and visit at
// most about as many rows as on the analysed plan, where a join that filtered
// the plan's rows on one key column would rescan the plan per row.
#include "contract/PlanViews.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "platform/data/TParams.h"
#include "platform/reports/ReportStore.h"
#include "tests/common/TestDatabase.h"
#include "tests/rdm/PesqConsProdClient.h"
#include "tests/rdm/PlanFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <libpq-fe.h>
#include <map>
#include <memory>

namespace {

const QString reportCode = QStringLiteral("KRD063");
const QString operatorCode = QString::fromLatin1(DemoLoader::operatorAll);
const QStringList planTables { QStringLiteral("CONSPLAN"), QStringLiteral("CONSPLANALFA"),
    QStringLiteral("CONSPLANPROD"), QStringLiteral("CONSPLANSERV"),
    QStringLiteral("CONSPLANSERVALFA"), QStringLiteral("LISTAPROD") };

// What one run of a query cost.
struct Cost
{
    qint64 rows = 0;
    qint64 visited = 0; // rows that every node of the plan gave or filtered out
    QString plan; // the plan in text, for a failure's message
};

struct Plan
{
    QString number;
    QString list;
};

void run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
}

// The rows that `node` and its children gave or filtered out, over all their
// loops (EXPLAIN gives the averages of one loop).
qint64 rowsVisited(const QJsonObject &node)
{
    const double perLoop = node.value(QLatin1String("Actual Rows")).toDouble()
        + node.value(QLatin1String("Rows Removed by Filter")).toDouble()
        + node.value(QLatin1String("Rows Removed by Join Filter")).toDouble()
        + node.value(QLatin1String("Rows Removed by Index Recheck")).toDouble();
    qint64 visited = qint64(perLoop * node.value(QLatin1String("Actual Loops")).toDouble());
    for (const QJsonValue &child : node.value(QLatin1String("Plans")).toArray())
        visited += rowsVisited(child.toObject());
    return visited;
}

// The plan node and its children as indented lines.
void describe(const QJsonObject &node, int depth, QString *text)
{
    *text += QString(depth * 2, u' ') + node.value(QLatin1String("Node Type")).toString();
    if (node.contains(QLatin1String("Index Name")))
        *text += QLatin1String(" using ") + node.value(QLatin1String("Index Name")).toString();
    *text += QStringLiteral(" rows=%1 loops=%2 removed=%3\n")
                 .arg(node.value(QLatin1String("Actual Rows")).toInteger())
                 .arg(node.value(QLatin1String("Actual Loops")).toInteger())
                 .arg(node.value(QLatin1String("Rows Removed by Filter")).toInteger()
                     + node.value(QLatin1String("Rows Removed by Join Filter")).toInteger());
    for (const QJsonValue &child : node.value(QLatin1String("Plans")).toArray())
        describe(child.toObject(), depth + 1, text);
}

} // namespace

class tst_ReportQueryPlans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowsVisitedDoNotDependOnStatistics_data();
    void rowsVisitedDoNotDependOnStatistics();

private:
    Plan planWithoutRefresh();
    TParams values(const ReportDefinition &def, const Plan &plan, bool alphabetical) const;
    Cost explain(const ReportDefinition &def, const Plan &plan, bool alphabetical);
    void measure(const QString &state, const Plan &plan);

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<PlanFixture> m_fixture;
    std::map<QString, ReportDefinition> m_reports;
    std::map<QString, Cost> m_costs; // by state, report and order
};

void tst_ReportQueryPlans::initTestCase()
{
    m_database = std::make_unique<TestDatabase>(
        QStringLiteral("postgresql"), TestDatabase::Content::SmallDemo);
    if (!m_database->unavailable().isEmpty())
        QSKIP(qPrintable(m_database->unavailable()));
    QVERIFY2(m_database->failure().isEmpty(), qPrintable(m_database->failure()));
    QSqlDatabase db = m_database->db();
    // Nothing but the server's own refresh may analyse the plan's tables, and
    // that one gives up soon while the test holds their lock.
    for (const QString &table : planTables)
        run(db, QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(table));
    QSqlQuery name(db);
    QVERIFY(name.exec(QStringLiteral("SELECT current_database()")) && name.next());
    run(db,
        QStringLiteral("ALTER DATABASE \"%1\" SET deadlock_timeout = '100ms'")
            .arg(name.value(0).toString()));

    m_fixture = std::make_unique<PlanFixture>();
    QVERIFY2(m_fixture->start(m_database->url()), qPrintable(m_fixture->failure()));
    const ReportStore store(m_fixture->db());
    for (const QString &report : store.names(reportCode))
        m_reports.emplace(report, store.load(reportCode, report));
    QCOMPARE(m_reports.size(), size_t(4));

    const Plan fresh = planWithoutRefresh();
    QVERIFY2(m_fixture->server().stderrText().contains(
                 QStringLiteral("not refreshed after plan %1").arg(fresh.number)),
        qPrintable(m_fixture->server().stderrText()));
    measure(QStringLiteral("never analysed"), fresh);
    for (const QString &table : planTables)
        run(m_fixture->db(), QStringLiteral("ANALYZE %1").arg(table));
    measure(QStringLiteral("analysed"), fresh);
    measure(QStringLiteral("stale"), planWithoutRefresh());
}

void tst_ReportQueryPlans::cleanupTestCase()
{
    m_fixture.reset();
    m_database.reset();
}

// A plan of every branch, service, product and kind over the demo's days,
// written while the test holds the lock that ANALYZE takes on the plan's
// tables: the server's refresh of their statistics gives up.
Plan tst_ReportQueryPlans::planWithoutRefresh()
{
    QSqlDatabase db = m_fixture->db();
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    run(db,
        QStringLiteral("LOCK TABLE %1 IN SHARE UPDATE EXCLUSIVE MODE")
            .arg(planTables.join(QStringLiteral(", "))));
    const DemoScale scale = DemoScale::small();
    const QDate first = DemoLoader::baseDate().addDays(-(scale.days / 4));
    PesqConsProdClient::Plan request = PesqConsProdClient::Plan::over(first, first.addDays(30));
    request.operatorCode = operatorCode;
    const std::unique_ptr<rpc::Client> client = m_fixture->client(operatorCode);
    const QStringList answer = PesqConsProdClient(*client).proConsPlan(request);
    db.commit();
    if (!answer.value(0).startsWith(u'_'))
        throw std::runtime_error(("plan refused: " + answer.value(0)).toStdString());
    return { answer.value(0).mid(1), answer.value(1) };
}

// What the screen binds for `plan`: every kind and dish, level 3, the plan's
// number in every view's parameter.
TParams tst_ReportQueryPlans::values(
    const ReportDefinition &def, const Plan &plan, bool alphabetical) const
{
    QHash<QString, QString> given {
        { QStringLiteral("P_CDPRATINI"), QStringLiteral("000") },
        { QStringLiteral("P_CDPRATFIN"), QStringLiteral("zzzzzzz") },
        { QStringLiteral("P_TAMNIV"), QStringLiteral("3") },
        { QStringLiteral("P_NRLISTAPROD"), plan.list },
        { QStringLiteral("P_ORDENA"), alphabetical ? QStringLiteral("1") : QStringLiteral("0") },
        { QStringLiteral("P_CARDAPIO"), QStringLiteral("C") },
        { QStringLiteral("P_FIXO"), QStringLiteral("F") },
        { QStringLiteral("P_PERCAPITA"), QStringLiteral("P") },
        { QLatin1String(PlanViews::productSummaryParameter), plan.number },
    };
    for (const PlanViews::View &view : PlanViews::all)
        given.insert(QLatin1String(view.parameter), plan.number);
    TParams params = def.declaredParams();
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (TParam *param = params.FindParam(it.key()))
            param->SetAsString(it.value());
    }
    return params;
}

// The report's query as the engine's cursor runs it, under EXPLAIN ANALYZE.
Cost tst_ReportQueryPlans::explain(const ReportDefinition &def, const Plan &plan, bool alphabetical)
{
    const QString sql = def.queries.first().sqlFor(SqlDialect::Engine::PostgreSQL);
    QStringList names;
    const QByteArray statement
        = (QStringLiteral("EXPLAIN (ANALYZE, FORMAT JSON) DECLARE krd_report NO SCROLL "
                          "CURSOR FOR ")
            + TParams::numberedPlaceholders(sql, &names))
              .toUtf8();
    const TParams given = values(def, plan, alphabetical);
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    texts.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const TParam *param = given.FindParam(name);
        texts.push_back(param ? param->AsString().toUtf8() : QByteArray());
        pointers.push_back(texts.back().constData());
    }
    QSqlDatabase db = m_fixture->db();
    db.transaction();
    // A query that rescans the plan per row fails here instead of hanging.
    run(db, QStringLiteral("SET LOCAL statement_timeout = '120s'"));
    PGconn *connection = *static_cast<PGconn *const *>(db.driver()->handle().data());
    PGresult *result = PQexecParams(connection, statement.constData(), int(pointers.size()),
        nullptr, pointers.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    const QByteArray json = ok ? QByteArray(PQgetvalue(result, 0, 0)) : QByteArray();
    const QString error = QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    db.rollback();
    if (!ok)
        throw std::runtime_error((def.title + QLatin1String(": ") + error).toStdString());
    const QJsonObject top = QJsonDocument::fromJson(json).array().first().toObject();
    const QJsonObject root = top.value(QLatin1String("Plan")).toObject();
    Cost cost;
    cost.rows = root.value(QLatin1String("Actual Rows")).toInteger();
    cost.visited = rowsVisited(root);
    describe(root, 0, &cost.plan);
    return cost;
}

void tst_ReportQueryPlans::measure(const QString &state, const Plan &plan)
{
    for (const auto &[name, def] : m_reports) {
        for (const bool alphabetical : { false, true })
            m_costs[state + u'/' + name + u'/' + QString::number(alphabetical)]
                = explain(def, plan, alphabetical);
    }
}

void tst_ReportQueryPlans::rowsVisitedDoNotDependOnStatistics_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("alphabetical");
    for (const QString &state : { QStringLiteral("never analysed"), QStringLiteral("stale") }) {
        for (const auto &item : m_reports) {
            for (const bool alphabetical : { false, true })
                QTest::addRow("%s, %s, %s", qPrintable(state), qPrintable(item.first),
                    alphabetical ? "alfabética" : "código")
                    << state << item.first << alphabetical;
        }
    }
}

void tst_ReportQueryPlans::rowsVisitedDoNotDependOnStatistics()
{
    QFETCH(QString, state);
    QFETCH(QString, report);
    QFETCH(bool, alphabetical);
    const QString order = u'/' + report + u'/' + QString::number(alphabetical);
    const Cost &analysed = m_costs.at(QStringLiteral("analysed") + order);
    const Cost &cost = m_costs.at(state + order);
    QVERIFY(analysed.rows > 1000);
    QCOMPARE(cost.rows, analysed.rows);
    // The plan rows are reached by their whole key either way; what the
    // statistics may still change (a nested loop for a hash join, a scan of
    // a small table for its index) visits a few rows more, not the plan again.
    QVERIFY2(cost.visited <= 2 * analysed.visited + 1000,
        qPrintable(QStringLiteral("%1 rows visited against %2 analysed\n%3\nanalysed:\n%4")
                       .arg(cost.visited)
                       .arg(analysed.visited)
                       .arg(cost.plan, analysed.plan)));
}

QTEST_GUILESS_MAIN(tst_ReportQueryPlans)
#include "tst_ReportQueryPlans.moc"
