#include "contract/PlanViews.h"
#include "db/DemoLoader.h"
#include "tests/common/EngineRows.h"
#include "tests/rdm/EngineFixtures.h"
#include "tests/rdm/PesqConsProdClient.h"
#include "tests/rdm/QueryRows.h"
#include "tests/rdm/ReferencePlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

using Plan = PesqConsProdClient::Plan;

namespace {

const QString superv = QString::fromLatin1(DemoLoader::operatorAll);
const QString regional = QString::fromLatin1(DemoLoader::operatorRegional);
const QString oneBranch = QString::fromLatin1(DemoLoader::operatorOneBranch);
const QString noBranch = QString::fromLatin1(DemoLoader::operatorNoBranch);

// The days of the small demo menus: 27/02/2026 to 16/03/2026.
const QDate demoFirst(2026, 2, 27);
const QDate demoLast(2026, 3, 16);

QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query.value(0);
}

QStringList column(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

// The plan number of an accepted answer ("_123"); 0 when it was refused.
qint64 planNumber(const QStringList &answer)
{
    if (answer.size() != 2 || !answer.at(0).startsWith(QLatin1Char('_')))
        return 0;
    return answer.at(0).mid(1).toLongLong();
}

// Rows of the pilot kitchen's plan as "kind|dish|product|quantity".
QStringList pilotRows(QSqlDatabase db, qint64 plan)
{
    QStringList rows;
    const QMap<QString, double> planRows = ReferencePlan::planRows(db, plan);
    for (auto it = planRows.begin(); it != planRows.end(); ++it)
        rows << it.key().section(QLatin1Char('|'), 1) + QLatin1Char('|')
                + QString::number(it.value(), 'f', 4);
    return rows;
}

// Compares two sets of plan rows to 4 decimal places, naming the first difference.
bool sameRows(
    const QMap<QString, double> &actual, const QMap<QString, double> &expected, QString *difference)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key())) {
            *difference = QStringLiteral("missing row %1 (%2)").arg(it.key()).arg(it.value());
            return false;
        }
        if (qAbs(actual.value(it.key()) - it.value()) > 0.00051) {
            *difference = QStringLiteral("row %1: %2 instead of %3")
                              .arg(it.key())
                              .arg(actual.value(it.key()))
                              .arg(it.value());
            return false;
        }
    }
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key())) {
            *difference = QStringLiteral("unexpected row %1 (%2)").arg(it.key()).arg(it.value());
            return false;
        }
    }
    return true;
}

QSet<QString> setOf(const QStringList &keys)
{
    return QSet<QString>(keys.begin(), keys.end());
}

QString listOf(const QStringList &keys)
{
    return QLatin1Char('_') + keys.join(QLatin1Char('_')) + QLatin1Char('_');
}

// The rows of `table` for plan `plan`, each its `columns` joined by "|", in
// the order of `order`.
QStringList tableRows(QSqlDatabase db, const QString &table, const QString &columns,
    const QString &order, qint64 plan)
{
    return queryRows(db,
        QStringLiteral("SELECT %1 FROM %2 WHERE NRCONSPLAN = ? ORDER BY %3")
            .arg(columns, table, order),
        { plan });
}

// The rows a plan holds in each of its tables, in a fixed order.
QMap<QString, QStringList> everyTableOf(QSqlDatabase db, qint64 plan)
{
    const QString numbered = QStringLiteral("NRLINHA");
    return {
        { QStringLiteral("CONSPLAN"),
            tableRows(db, QStringLiteral("CONSPLAN"),
                QStringLiteral("NRLINHA, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO"),
                numbered, plan) },
        { QStringLiteral("CONSPLANPROD"),
            tableRows(db, QStringLiteral("CONSPLANPROD"),
                QStringLiteral("CDPRODUTO, CDPRODGRUPO, IDTIPOCONS, CDPRATO, QTCONSUMO"),
                QStringLiteral("CDPRODUTO, IDTIPOCONS, CDPRATO"), plan) },
        { QStringLiteral("CONSPLANALFA"),
            tableRows(db, QStringLiteral("CONSPLANALFA"), QStringLiteral("NRLINHAALFA, NRLINHA"),
                QStringLiteral("NRLINHAALFA"), plan) },
        { QStringLiteral("CONSPLANSERV"),
            tableRows(db, QStringLiteral("CONSPLANSERV"),
                QStringLiteral("NRLINHA, CDFILIAL, CDSERVFILI, IDTIPOCONS, CDPRODUTO, QTCONSUMO"),
                numbered, plan) },
        { QStringLiteral("CONSPLANSERVALFA"),
            tableRows(db, QStringLiteral("CONSPLANSERVALFA"),
                QStringLiteral("NRLINHAALFA, NRLINHA"), QStringLiteral("NRLINHAALFA"), plan) },
    };
}

// The views a plan's header says it holds ("visoes" of DSARGUMENTOS).
QStringList viewsOfHeader(QSqlDatabase db, qint64 plan)
{
    const QVariant arguments = scalar(
        db, QStringLiteral("SELECT DSARGUMENTOS FROM CONSPLANCAB WHERE NRCONSPLAN = ?"), { plan });
    const QJsonObject object = QJsonDocument::fromJson(arguments.toString().toUtf8()).object();
    QStringList views;
    for (const QJsonValue &view : object.value(QStringLiteral("visoes")).toArray())
        views << view.toString();
    return views;
}

int counter(QSqlDatabase db, const char *name)
{
    return scalar(db, QStringLiteral("SELECT NRULTIMO FROM CONTADOR WHERE NMCONTADOR = ?"),
        { QString::fromLatin1(name) })
        .toInt();
}

} // namespace

// ProConsPlan of a real server, on SQLite and on the PostgreSQL server of the
// run: quantities of the pilot kitchen checked by hand, whole plans of the
// demo data checked against the test's own computation, and refusals.
class tst_ConsumptionPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();

    void pilotQuantities_data();
    void pilotQuantities();
    void planOfTheDemoData_data();
    void planOfTheDemoData();
    void headerAndProductList();
    void viewsWrittenAsAsked_data();
    void viewsWrittenAsAsked();
    void refusals_data();
    void refusals();
    void concurrentPlansGetDistinctNumbers();
    void bothEnginesGiveTheSamePlan();

private:
    PlanFixture *fixture(const QString &engine);
    QStringList plan(const QString &loggedIn, const Plan &plan);

    EngineFixtures m_fixtures;
    PlanFixture *m_fixture = nullptr;
};

void tst_ConsumptionPlan::initTestCase_data()
{
    addEngineRows();
}

PlanFixture *tst_ConsumptionPlan::fixture(const QString &engine)
{
    QString failure;
    bool skip = false;
    PlanFixture *made = m_fixtures.fixture(engine, &failure, &skip);
    if (!made && !skip)
        qWarning("%s", qPrintable(failure));
    return made;
}

void tst_ConsumptionPlan::init()
{
    QFETCH_GLOBAL(QString, engine);
    if (!TestDatabase::available(engine))
        QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    m_fixture = fixture(engine);
    QVERIFY(m_fixture);
}

QStringList tst_ConsumptionPlan::plan(const QString &loggedIn, const Plan &plan)
{
    auto client = m_fixture->client(loggedIn);
    return PesqConsProdClient(*client).proConsPlan(plan);
}

void tst_ConsumptionPlan::pilotQuantities_data()
{
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QDate>("final");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<QString>("rounding");
    QTest::addColumn<QString>("services");
    QTest::addColumn<QString>("products");
    QTest::addColumn<QStringList>("rows");

    // Pilot kitchen (PlanFixture.cpp): dish 9990001 takes 0.120 kg of TP01 and
    // 0.080 kg of TP02 a portion; lunch (ALM) serves 150 portions for 200
    // diners on 02/03 and 100 for 180 on 03/03, dinner (JAN) 40 for 50 on
    // 02/03; TP03 is 0.250 l a diner at lunch, 0.200 at dinner; TP04 is a
    // fixed 3 units a day at lunch, 2 at dinner.
    const QDate day(2026, 3, 2);
    const QString lunch = QStringLiteral("_9001ALM_");
    QTest::newRow("one day of lunch, every kind")
        << day << day << "CFP" << 0 << "N" << lunch << "T"
        << QStringList { "C|9990001|TP01|18.0000", // 150 x 0.120
               "C|9990001|TP02|12.0000", // 150 x 0.080
               "F||TP04|3.0000", // 3 x 1 day
               "P||TP03|50.0000" }; // 200 x 0.250
    QTest::newRow("ten percent more")
        << day << day << "CFP" << 10 << "N" << lunch << "T"
        << QStringList { "C|9990001|TP01|19.8000", "C|9990001|TP02|13.2000", "F||TP04|3.3000",
               "P||TP03|55.0000" };
    QTest::newRow("two days of lunch")
        << day << day.addDays(1) << "CFP" << 0 << "N" << lunch << "T"
        << QStringList { "C|9990001|TP01|30.0000", // (150 + 100) x 0.120
               "C|9990001|TP02|20.0000", // 250 x 0.080
               "F||TP04|6.0000", // 3 x 2 days
               "P||TP03|95.0000" }; // (200 + 180) x 0.250
    QTest::newRow("one day, lunch and dinner")
        << day << day << "CFP" << 0 << "N"
        << ""
        << "T"
        << QStringList { "C|9990001|TP01|22.8000", // (150 + 40) x 0.120
               "C|9990001|TP02|15.2000", // 190 x 0.080
               "F||TP04|5.0000", // 3 + 2
               "P||TP03|60.0000" }; // 200 x 0.250 + 50 x 0.200
    QTest::newRow("menu only, one product listed")
        << day << day << "CXX" << 0 << "N" << lunch << "_TP02_"
        << QStringList { "C|9990001|TP02|12.0000" };
    QTest::newRow("per capita only")
        << day << day << "XXP" << 0 << "N" << lunch << "T" << QStringList { "P||TP03|50.0000" };
    QTest::newRow("fixed only, a week, both services")
        << day << day.addDays(6) << "XFX" << 0 << "N"
        << ""
        << "T" << QStringList { "F||TP04|35.0000" }; // 5 x 7
    QTest::newRow("a day without menu or diners")
        << day.addDays(3) << day.addDays(3) << "CFP" << 0 << "N" << lunch << "T"
        << QStringList { "F||TP04|3.0000" };
    QTest::newRow("seven percent more, rounded up")
        << day << day << "CFP" << 7 << "S" << lunch << "T"
        << QStringList { "C|9990001|TP01|20.0000", // 19.26
               "C|9990001|TP02|13.0000", // 12.84
               "F||TP04|4.0000", // 3.21
               "P||TP03|54.0000" }; // 53.5
}

void tst_ConsumptionPlan::pilotQuantities()
{
    QFETCH(QDate, initial);
    QFETCH(QDate, final);
    QFETCH(QString, kinds);
    QFETCH(int, percentage);
    QFETCH(QString, rounding);
    QFETCH(QString, services);
    QFETCH(QString, products);
    QFETCH(QStringList, rows);

    Plan request;
    request.initial = initial;
    request.final = final;
    request.kinds = kinds;
    request.percentage = percentage;
    request.rounding = rounding;
    request.products = products;
    request.operatorCode = superv;
    request.allBranches = false;
    request.branches = listOf({ PlanFixture::pilotBranch() });
    request.allServices = services.isEmpty();
    request.services = services;
    const QStringList answer = plan(superv, request);
    QCOMPARE(answer.size(), 2);
    const qint64 number = planNumber(answer);
    QVERIFY2(number > 0, qPrintable(answer.join(QLatin1Char('|'))));
    QCOMPARE(pilotRows(m_fixture->db(), number), rows);
}

void tst_ConsumptionPlan::planOfTheDemoData_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<bool>("allBranches");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("branchList");
    QTest::addColumn<QString>("serviceList"); // empty: all services
    QTest::addColumn<QString>("productList"); // "T" or a list
    QTest::addColumn<QStringList>("branches");
    QTest::addColumn<QStringList>("services"); // empty: all
    QTest::addColumn<int>("percentage");

    const QStringList all { "0001", "0002", "0003", "0004", "0005", "9001" };
    QTest::newRow("everything") << superv << true << ""
                                << ""
                                << ""
                                << "T" << all << QStringList {} << 0;
    QTest::newRow("regional operator, all his branches")
        << regional << true << ""
        << ""
        << ""
        << "T" << QStringList { "0001", "0002", "0005" } << QStringList {} << 25;
    QTest::newRow("regional operator, group Segmento Indústria")
        << regional << true << "0000000007"
        << ""
        << ""
        << "T" << QStringList { "0002", "0005" } << QStringList {} << 0;
    QTest::newRow("one-branch operator, branch list T")
        << oneBranch << false << ""
        << "T"
        << ""
        << "T" << QStringList { "0001" } << QStringList {} << 0;
    QTest::newRow("listed branches and services")
        << superv << false << ""
        << "_0002_0003_"
        << "_0002ALM_0003JAN_0001CAF_"
        << "T" << QStringList { "0002", "0003" } << QStringList { "0002ALM", "0003JAN" } << 0;
    QTest::newRow("services with SQL text and quotes")
        << superv << true << ""
        << ""
        << "_0001ALM_' OR 1=1 --_0002JAN\"_"
        << "T" << all << QStringList { "0001ALM" } << 0;
    QTest::newRow("group without branches") << superv << true << "0000000010"
                                            << ""
                                            << ""
                                            << "T" << QStringList {} << QStringList {} << 0;
    // Every leaf product listed, with thousands of keys that name none.
    QTest::newRow("products listed among thousands of keys with SQL text")
        << superv << true << ""
        << ""
        << ""
        << "thousands" << all << QStringList {} << 0;
    QTest::newRow("a few products listed") << superv << true << ""
                                           << ""
                                           << ""
                                           << "few" << all << QStringList {} << 0;
}

void tst_ConsumptionPlan::planOfTheDemoData()
{
    QFETCH(QString, operatorCode);
    QFETCH(bool, allBranches);
    QFETCH(QString, group);
    QFETCH(QString, branchList);
    QFETCH(QString, serviceList);
    QFETCH(QString, productList);
    QFETCH(QStringList, branches);
    QFETCH(QStringList, services);
    QFETCH(int, percentage);

    QSqlDatabase db = m_fixture->db();
    ReferencePlan::Filter filter { demoFirst, demoLast, QStringLiteral("CFP"), percentage,
        setOf(branches), setOf(services), {} };
    if (productList == QLatin1String("thousands")) {
        QStringList keys
            = column(db, QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = 3"));
        for (int i = 0; i < 3000; ++i)
            keys << QStringLiteral("%1') OR ('1'='1").arg(i)
                 << QStringLiteral("\"%1\"; DELETE FROM CONSPLAN").arg(i);
        productList = listOf(keys);
    } else if (productList == QLatin1String("few")) {
        const QStringList few = column(db,
                                    QStringLiteral("SELECT CDPRODUTO FROM FICHATEC WHERE CDPRATO IN"
                                                   " (SELECT MIN(CDPRATO) FROM CARDAPIO)"))
            + column(db, QStringLiteral("SELECT MIN(CDPRODUTO) FROM PERCAPITA"))
            + column(db, QStringLiteral("SELECT MAX(CDPRODUTO) FROM CONSFIXO"));
        filter.products = setOf(few);
        productList = listOf(few);
    }

    Plan request = Plan::over(demoFirst, demoLast);
    request.percentage = percentage;
    request.products = productList;
    request.operatorCode = operatorCode;
    request.allBranches = allBranches;
    request.group = group;
    request.branches = branchList;
    request.allServices = serviceList.isEmpty();
    request.services = serviceList;
    const QStringList answer = plan(operatorCode, request);
    const qint64 number = planNumber(answer);
    QVERIFY2(number > 0, qPrintable(answer.join(QLatin1Char('|'))));

    const QMap<QString, double> expected = ReferencePlan::compute(db, filter);
    QCOMPARE(expected.isEmpty(), branches.isEmpty());
    QString difference;
    QVERIFY2(sameRows(ReferencePlan::planRows(db, number), expected, &difference),
        qPrintable(difference));
    filter.byService = true;
    QVERIFY2(sameRows(ReferencePlan::serviceRows(db, number), ReferencePlan::compute(db, filter),
                 &difference),
        qPrintable(QStringLiteral("by service: ") + difference));
}

void tst_ConsumptionPlan::headerAndProductList()
{
    QSqlDatabase db = m_fixture->db();
    Plan request = Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 8));
    request.kinds = QStringLiteral("CXP");
    request.operatorCode = regional;
    request.products = QStringLiteral("_000100_NOSUCH_000101_");
    const QStringList answer = plan(regional, request);
    const qint64 number = planNumber(answer);
    QVERIFY2(number > 0, qPrintable(answer.join(QLatin1Char('|'))));
    const qint64 list = answer.at(1).toLongLong();
    QVERIFY(list > 0);

    QSqlQuery header(db);
    header.prepare(QStringLiteral(
        "SELECT CDOPERADOR, DTINICIAL, DTFINAL, CDTIPOCONS, NRLISTAPROD FROM CONSPLANCAB"
        " WHERE NRCONSPLAN = ?"));
    header.addBindValue(number);
    QVERIFY(header.exec() && header.next());
    QCOMPARE(header.value(0).toString(), regional);
    QCOMPARE(header.value(1).toDate(), QDate(2026, 3, 2));
    QCOMPARE(header.value(2).toDate(), QDate(2026, 3, 8));
    QCOMPARE(header.value(3).toString(), QStringLiteral("CXP"));
    QCOMPARE(header.value(4).toLongLong(), list);
    header.finish(); // an unfinished read would keep this connection on its old snapshot
    QCOMPARE(column(db,
                 QStringLiteral(
                     "SELECT CDPRODUTO FROM LISTAPROD WHERE NRLISTAPROD = ? ORDER BY CDPRODUTO"),
                 { list }),
        (QStringList { "000100", "000101" }));

    request.products = QStringLiteral("T");
    const QStringList allAnswer = plan(regional, request);
    QVERIFY2(planNumber(allAnswer) > 0, qPrintable(allAnswer.join(QLatin1Char('|'))));
    const qint64 allList = allAnswer.at(1).toLongLong();
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM LISTAPROD WHERE NRLISTAPROD = ?"),
                 { allList })
                 .toInt(),
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = 3")).toInt());
}

void tst_ConsumptionPlan::viewsWrittenAsAsked_data()
{
    QTest::addColumn<bool>("sixteenArguments"); // ProConsPlanVisoes, else ProConsPlan
    QTest::addColumn<QString>("views");
    QTest::addColumn<QStringList>("written"); // the views with rows, as the header lists them

    const QString rows = QString::fromLatin1(PlanViews::rows.table);
    const QString alphabetical = QString::fromLatin1(PlanViews::alphabetical.table);
    const QString byService = QString::fromLatin1(PlanViews::byService.table);
    const QString byServiceAlphabetical
        = QString::fromLatin1(PlanViews::byServiceAlphabetical.table);
    const QStringList all { rows, alphabetical, byService, byServiceAlphabetical };
    QTest::newRow("fifteen arguments: the plan's rows") << false << "" << QStringList { rows };
    QTest::newRow("none") << true << "" << QStringList {};
    QTest::newRow("blanks only") << true << "  " << QStringList {};
    QTest::newRow("the plan's rows") << true << rows << QStringList { rows };
    QTest::newRow("alphabetical brings the plan's rows")
        << true << alphabetical << QStringList { rows, alphabetical };
    QTest::newRow("by service") << true << byService << QStringList { byService };
    QTest::newRow("by service in alphabetical order brings the plan by service")
        << true << byServiceAlphabetical << QStringList { byService, byServiceAlphabetical };
    QTest::newRow("every view, with blanks, a duplicate and empty names")
        << true
        << QStringLiteral(" %1 , %2,%2 ,, %3 ,").arg(byServiceAlphabetical, alphabetical, byService)
        << all;
}

// A plan writes the views asked for and only those; CONSPLANPROD, and each
// view it writes, hold the very rows of a plan with every view.
void tst_ConsumptionPlan::viewsWrittenAsAsked()
{
    QFETCH(bool, sixteenArguments);
    QFETCH(QString, views);
    QFETCH(QStringList, written);

    QSqlDatabase db = m_fixture->db();
    Plan request = Plan::over(demoFirst, demoLast);
    request.operatorCode = superv;
    const qint64 reference = planNumber(plan(superv, request));
    QVERIFY(reference > 0);
    request.views = sixteenArguments ? std::optional<QString>(views) : std::nullopt;
    const QStringList answer = plan(superv, request);
    const qint64 number = planNumber(answer);
    QVERIFY2(number > 0, qPrintable(answer.join(QLatin1Char('|'))));

    const QMap<QString, QStringList> expected = everyTableOf(db, reference);
    const QMap<QString, QStringList> actual = everyTableOf(db, number);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        const bool isView = it.key() != QLatin1String("CONSPLANPROD");
        if (isView && !written.contains(it.key()))
            QVERIFY2(actual.value(it.key()).isEmpty(), qPrintable(it.key()));
        else
            QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(viewsOfHeader(db, number), written);
}

void tst_ConsumptionPlan::refusals_data()
{
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("negative percentage")
        << superv << "percentage"
        << "-1"
        << "Percentual de acréscimo deve ser maior ou igual a zero.";
    QTest::newRow("percentage above the limit")
        << superv << "percentage"
        << "1001"
        << "Percentual de acréscimo deve ser menor ou igual a 1000.";
    QTest::newRow("initial date disagrees with its text")
        << superv << "initialText"
        << "20260303"
        << "Data inicial 02/03/2026 não confere com o texto \"20260303\".";
    QTest::newRow("final date text not yyyymmdd")
        << superv << "finalText"
        << "2026-03-08"
        << "Texto da data final inválido: \"2026-03-08\" (esperado aaaammdd).";
    QTest::newRow("final date before the initial")
        << superv << "final"
        << "20260301"
        << "Data inicial deve ser menor ou igual a data final.";
    QTest::newRow("period over 366 days") << superv << "final"
                                          << "20270303"
                                          << "Período deve ter no máximo 366 dias.";
    QTest::newRow("no kind ticked") << superv << "kinds"
                                    << "XXX"
                                    << "Tipo de Consumo deve ser informado.";
    QTest::newRow("kinds out of order")
        << superv << "kinds"
        << "PFC"
        << "Tipo de consumo inválido: \"PFC\" (esperado C ou X, F ou X, P ou X).";
    QTest::newRow("basis other than planned")
        << superv << "basis"
        << "R"
        << "Base de cálculo inválida: \"R\" (use \"P\", quantidades planejadas).";
    QTest::newRow("rounding other than N or S")
        << superv << "rounding"
        << "x"
        << "Arredondamento inválido: \"x\" (use \"N\" ou \"S\").";
    QTest::newRow("operator not the session's")
        << oneBranch << "operatorCode" << superv << "Operador não corresponde à sessão.";
    QTest::newRow("listed branch not allowed") << oneBranch << "branches"
                                               << "_0001_0002_"
                                               << "Filial 0002 não permitida para o operador.";
    QTest::newRow("listed branch with SQL text")
        << superv << "branches"
        << "_0001_0002' OR '1'='1_"
        << "Filial 0002' OR '1'='1 não permitida para o operador.";
    QTest::newRow("unknown group") << superv << "group"
                                   << "0000000099"
                                   << "Grupo de filiais não cadastrado.";
    const QString noBranches = QStringLiteral("Operador sem filiais permitidas.");
    QTest::newRow("operator without branches, all branches") << noBranch << "allBranches"
                                                             << "" << noBranches;
    QTest::newRow("operator without branches, a group") << noBranch << "group"
                                                        << "0000000002" << noBranches;
    QTest::newRow("operator without branches, branch list T") << noBranch << "branches"
                                                              << "T" << noBranches;
    QTest::newRow("no branch listed") << superv << "branches"
                                      << ""
                                      << "Filial deve ser informada.";
    QTest::newRow("no service listed") << superv << "services"
                                       << ""
                                       << "Serviço deve ser informado.";
    QTest::newRow("no product") << superv << "products"
                                << ""
                                << "Produto deve ser informado.";
    QTest::newRow("unknown view among known ones")
        << superv << "views"
        << "CONSPLANALFA, CONSPLANXYZ"
        << "Visão do plano de consumo desconhecida: \"CONSPLANXYZ\".";
    QTest::newRow("a table that is no view") << superv << "views"
                                             << "CONSPLANPROD"
                                             << "Visão do plano de consumo desconhecida: "
                                                "\"CONSPLANPROD\".";
    QTest::newRow("view name in other letters")
        << superv << "views"
        << "consplanalfa"
        << "Visão do plano de consumo desconhecida: \"consplanalfa\".";
    QTest::newRow("view name with SQL text, cut")
        << superv << "views"
        << "CONSPLANALFA; DELETE FROM CONSPLAN"
        << "Visão do plano de consumo desconhecida: \"CONSPLANALFA; DELETE\".";
}

void tst_ConsumptionPlan::refusals()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);

    Plan request = Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 8));
    request.operatorCode = loggedIn;
    if (field == QLatin1String("percentage"))
        request.percentage = value.toInt();
    else if (field == QLatin1String("initialText"))
        request.initialText = value;
    else if (field == QLatin1String("finalText"))
        request.finalText = value;
    else if (field == QLatin1String("final"))
        request.final = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
    else if (field == QLatin1String("kinds"))
        request.kinds = value;
    else if (field == QLatin1String("basis"))
        request.basis = value;
    else if (field == QLatin1String("rounding"))
        request.rounding = value;
    else if (field == QLatin1String("operatorCode"))
        request.operatorCode = value;
    else if (field == QLatin1String("branches")) {
        request.allBranches = false;
        request.branches = value;
    } else if (field == QLatin1String("group"))
        request.group = value;
    else if (field == QLatin1String("services")) {
        request.allServices = false;
        request.services = value;
    } else if (field == QLatin1String("products"))
        request.products = value;
    else if (field == QLatin1String("views"))
        request.views = value;

    QSqlDatabase db = m_fixture->db();
    const int plans = counter(db, "NRCONSPLAN");
    const int lists = counter(db, "NRLISTAPROD");
    QCOMPARE(plan(loggedIn, request), (QStringList { refusal, QString() }));
    QCOMPARE(counter(db, "NRCONSPLAN"), plans);
    QCOMPARE(counter(db, "NRLISTAPROD"), lists);
}

void tst_ConsumptionPlan::concurrentPlansGetDistinctNumbers()
{
    constexpr int threads = 6;
    constexpr int plansPerThread = 3;
    Plan request = Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 4));
    request.operatorCode = superv;
    const int rowsOfOne
        = ReferencePlan::planRows(m_fixture->db(), planNumber(plan(superv, request))).size();
    QVERIFY(rowsOfOne > 0);

    QMutex mutex;
    QStringList answers;
    QStringList failures;
    QList<QThread *> callers;
    for (int t = 0; t < threads; ++t) {
        callers.append(QThread::create([&] {
            try {
                auto client = m_fixture->client(superv);
                for (int i = 0; i < plansPerThread; ++i) {
                    const QStringList answer = PesqConsProdClient(*client).proConsPlan(request);
                    QMutexLocker lock(&mutex);
                    answers << answer.join(QLatin1Char('|'));
                }
            } catch (const std::exception &e) {
                QMutexLocker lock(&mutex);
                failures << QString::fromUtf8(e.what());
            }
        }));
        callers.last()->start();
    }
    for (QThread *caller : callers) {
        QVERIFY(caller->wait(120000));
        delete caller;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QCOMPARE(answers.size(), threads * plansPerThread);
    QSet<QString> plans;
    QSet<QString> lists;
    for (const QString &answer : answers) {
        const QStringList pair = answer.split(QLatin1Char('|'));
        const qint64 number = planNumber(pair);
        QVERIFY2(number > 0, qPrintable(answer));
        QCOMPARE(ReferencePlan::planRows(m_fixture->db(), number).size(), rowsOfOne);
        plans.insert(pair.at(0));
        lists.insert(pair.at(1));
    }
    QCOMPARE(plans.size(), threads * plansPerThread);
    QCOMPARE(lists.size(), threads * plansPerThread);
}

void tst_ConsumptionPlan::bothEnginesGiveTheSamePlan()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("postgresql"))
        QSKIP("compares PostgreSQL with SQLite: runs in the postgresql row");
    PlanFixture *sqlite = fixture(QStringLiteral("sqlite"));
    QVERIFY(sqlite);
    Plan request = Plan::over(demoFirst, demoLast);
    request.operatorCode = superv;
    request.percentage = 15;
    request.rounding = QStringLiteral("S");

    auto sqliteClient = sqlite->client(superv);
    const qint64 sqlitePlan = planNumber(PesqConsProdClient(*sqliteClient).proConsPlan(request));
    const qint64 postgresPlan = planNumber(plan(superv, request));
    QVERIFY(sqlitePlan > 0 && postgresPlan > 0);
    const QMap<QString, double> sqliteRows = ReferencePlan::planRows(sqlite->db(), sqlitePlan);
    QVERIFY(sqliteRows.size() > 1000);
    QString difference;
    QVERIFY2(
        sameRows(ReferencePlan::planRows(m_fixture->db(), postgresPlan), sqliteRows, &difference),
        qPrintable(difference));
}

QTEST_GUILESS_MAIN(tst_ConsumptionPlan)
#include "tst_ConsumptionPlan.moc"
