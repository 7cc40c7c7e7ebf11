/*
 * Asks a server for consumption plans and checks the rows it leaves in the database, read over the
 * fixture's own connection. A request is filled in as a Plan, sent by plan(), and answered with
 * two strings; planNumber() turns the first into the key by which storedRows() and the SQL of the
 * tests find the result. init() selects the fixture of the current engine and adds extra pilot
 * rows once, and the expected seven rows of a pilot plan depend on them. Data outlives a single
 * test, so the checks filter by plan number or compare counts taken before and after.
 */
#include "db/DemoLoader.h"
#include "platform/data/SqlCollation.h"
#include "tests/common/EngineRows.h"
#include "tests/rdm/EngineFixtures.h"
#include "tests/rdm/PesqConsProdClient.h"
#include "tests/rdm/ReferencePlan.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using Plan = PesqConsProdClient::Plan;

namespace {

const QString superv = QString::fromLatin1(DemoLoader::operatorAll);

// Binds the values in order to the question marks of the statement and executes it. The query
// comes back before its first row, so callers must call next() before value(), and can only read
// forward. An SQL error ends the whole test program, so a broken set-up statement cannot pass for
// a wrong result.
QSqlQuery run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

// First column of the first row; further rows are ignored. No row at all ends the program, while
// an SQL NULL passes and would read as 0 through toInt().
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query = run(db, sql, values);
    if (!query.next())
        qFatal("%s: no row", qPrintable(sql));
    return query.value(0);
}

// Number of the plan in a successful answer: "_57" gives 57. Anything else gives 0, such as a
// refusal, whose first string is a message without the leading underscore, or text after the
// underscore that is not wholly a number. Callers therefore test for a number above 0 before they
// look for rows.
qint64 planNumber(const QStringList &answer)
{
    if (answer.size() != 2 || !answer.at(0).startsWith(QLatin1Char('_')))
        return 0;
    return answer.at(0).mid(1).toLongLong();
}

// Rows of a plan as "kind|dish|product|quantity", the quantity exactly as
// stored, with four decimals.
QStringList storedRows(QSqlDatabase db, qint64 plan)
{
    // The database hands over whole ten-thousandths, so both engines yield the same text whatever
    // type holds the quantity: 0.0155 arrives as 155 and is printed as "0.0155". The fixed sort
    // order lets two plans be compared list against list.
    QSqlQuery query = run(db,
        QStringLiteral("SELECT IDTIPOCONS, CDPRATO, CDPRODUTO,"
                       " CAST(ROUND(QTCONSUMO * 10000, 0) AS BIGINT) FROM CONSPLAN"
                       " WHERE NRCONSPLAN = ? ORDER BY IDTIPOCONS, CDPRATO, CDPRODUTO"),
        { plan });
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString(),
                        QString::number(query.value(3).toLongLong() / 10000.0, 'f', 4));
    return rows;
}

} // namespace

// What the plan's own computation guarantees, on a real server over SQLite
// and PostgreSQL: every key once, whatever the selection lists repeat; one
// product under every kind; halves of a ten-thousandth rounded away from zero
// on both engines; the statistics of a large fresh plan known to the
// planner; and a plan that cannot get the database refused, not half-written.
class tst_ConsumptionPlanRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    // Runs before every test function and every data row of it, hence the guard against inserting
    // the same rows again.
    void init();

    void repeatedKeysInSelectionLists_data();
    void repeatedKeysInSelectionLists();
    void productUnderEveryKind();
    void everyKeyOnceInAWholePlan();
    void alphabeticalPlacesFollowTheNames();
    void statisticsKnowAFreshLargePlan();
    void planRefusedWhileTheDatabaseStaysLocked();

private:
    Plan pilotLunch() const;
    QStringList plan(const Plan &request);

    EngineFixtures m_fixtures;
    QSet<QString> m_extended; // engines whose pilot kitchen got the rows below
    // Fixture of the engine under test, null until init() has run.
    PlanFixture *m_fixture = nullptr;
};

// These are global rows: Qt Test runs each test function once per row, and the tests read the
// "engine" column with QFETCH_GLOBAL.
void tst_ConsumptionPlanRows::initTestCase_data()
{
    addEngineRows();
}

void tst_ConsumptionPlanRows::init()
{
    KRD_ENGINE_FIXTURE(m_fixtures, m_fixture);
    QFETCH_GLOBAL(QString, engine);
    if (m_extended.contains(engine))
        return;
    // Marked before the inserts, which is harmless because run() ends the program if one of them
    // fails.
    m_extended.insert(engine);
    // Product TP01 of the pilot kitchen's recipe also gets a per-capita norm
    // and a fixed daily quantity at lunch; TP05 a recipe quantity whose
    // increase by 3 % ends in half a ten-thousandth (150 x 0.0001 x 1.03).
    QSqlDatabase db = m_fixture->db();
    // The product has to exist before the recipe line that refers to it.
    run(db,
        QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, CDNVPRODUTO,"
                       " SGUNIDADE) VALUES ('TP05', '9901005', 'Sal piloto', 3, 'kg')"));
    run(db,
        QStringLiteral(
            "INSERT INTO FICHATEC (CDPRATO, CDPRODUTO, QTPORCAO) VALUES (?, 'TP05', 0.0001)"),
        { PlanFixture::pilotDish() });
    run(db,
        QStringLiteral("INSERT INTO PERCAPITA (CDFILIAL, CDSERVFILI, CDPRODUTO, QTPERCAPITA)"
                       " VALUES (?, 'ALM', 'TP01', 0.0125)"),
        { PlanFixture::pilotBranch() });
    run(db,
        QStringLiteral("INSERT INTO CONSFIXO (CDFILIAL, CDSERVFILI, CDPRODUTO, QTDIARIA)"
                       " VALUES (?, 'ALM', 'TP01', 1.5)"),
        { PlanFixture::pilotBranch() });
}

// The smallest useful request: one day, one branch, one service, with 3 % added. A single day
// keeps the fixed daily quantities at one times their value, and the percentage turns into the
// factor 1.03 in the expected figures. Keys are wrapped in underscores, and a service key is the
// branch code followed by the service code, as in "_9001ALM_".
Plan tst_ConsumptionPlanRows::pilotLunch() const
{
    Plan request = Plan::over(PlanFixture::pilotDay(), PlanFixture::pilotDay());
    request.operatorCode = superv;
    request.allBranches = false;
    request.branches = QLatin1Char('_') + PlanFixture::pilotBranch() + QLatin1Char('_');
    request.allServices = false;
    request.services = QLatin1Char('_') + PlanFixture::pilotBranch() + QStringLiteral("ALM_");
    request.percentage = 3;
    return request;
}

// Opens a session for the operator named in the request, so both agree. The client is held in a
// local variable because the wrapper built on it needs it until the call returns.
QStringList tst_ConsumptionPlanRows::plan(const Plan &request)
{
    auto client = m_fixture->client(request.operatorCode);
    return PesqConsProdClient(*client).proConsPlan(request);
}

// A row replaces one list of the request and leaves the others as they are. Any field name other
// than "branches" and "services" is taken as the product list.
void tst_ConsumptionPlanRows::repeatedKeysInSelectionLists_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("repeated");

    QTest::newRow("a branch listed twice") << "branches"
                                           << "_9001_9001_";
    QTest::newRow("a service listed twice") << "services"
                                            << "_9001ALM_9001ALM_";
    QTest::newRow("products listed twice, in any order") << "products"
                                                         << "_TP01_TP02_TP03_TP04_TP05_TP02_TP01_";
}

void tst_ConsumptionPlanRows::repeatedKeysInSelectionLists()
{
    QFETCH(QString, field);
    QFETCH(QString, repeated);

    // Products are named explicitly, since the count in LISTAPROD at the end needs a known list of
    // five.
    Plan once = pilotLunch();
    once.products = QStringLiteral("_TP01_TP02_TP03_TP04_TP05_");
    Plan twice = once;
    if (field == QLatin1String("branches"))
        twice.branches = repeated;
    else if (field == QLatin1String("services"))
        twice.services = repeated;
    else
        twice.products = repeated;
    const QStringList onceAnswer = plan(once);
    const QStringList twiceAnswer = plan(twice);
    const qint64 oncePlan = planNumber(onceAnswer);
    const qint64 twicePlan = planNumber(twiceAnswer);
    QVERIFY2(oncePlan > 0 && twicePlan > 0, qPrintable(twiceAnswer.join(QLatin1Char('|'))));
    const QStringList rows = storedRows(m_fixture->db(), twicePlan);
    // Three rows of kind C, two of F and two of P. A repeated key that was joined twice would show
    // up here as extra rows, or in the next comparison as doubled quantities.
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows, storedRows(m_fixture->db(), oncePlan));
    // The second string of the answer is the number of the stored product list. Seven keys are
    // sent in the products case, but five distinct ones must be stored.
    QCOMPARE(scalar(m_fixture->db(),
                 QStringLiteral("SELECT COUNT(*) FROM LISTAPROD WHERE NRLISTAPROD = ?"),
                 { twiceAnswer.at(1).toLongLong() })
                 .toInt(),
        5);
}

void tst_ConsumptionPlanRows::productUnderEveryKind()
{
    const QStringList answer = plan(pilotLunch());
    const qint64 number = planNumber(answer);
    QVERIFY2(number > 0, qPrintable(answer.join(QLatin1Char('|'))));
    // Rows come sorted by kind, and the dish is empty for F and P. TP01 appears three times with
    // separate quantities, so the kinds must not be merged by product. TP05 tests the rounding:
    // 0.01545 is 154.5 ten-thousandths, which becomes 155 when halves go away from zero but 154
    // when they go to the even digit.
    QCOMPARE(storedRows(m_fixture->db(), number),
        (QStringList {
            "C|9990001|TP01|18.5400", // 150 x 0.120 x 1.03
            "C|9990001|TP02|12.3600", // 150 x 0.080 x 1.03
            "C|9990001|TP05|0.0155", // 150 x 0.0001 x 1.03 = 0.01545
            "F||TP01|1.5450", // 1.5 x 1 day x 1.03
            "F||TP04|3.0900", // 3 x 1 day x 1.03
            "P||TP01|2.5750", // 200 x 0.0125 x 1.03
            "P||TP03|51.5000", // 200 x 0.250 x 1.03
        }));
}

void tst_ConsumptionPlanRows::everyKeyOnceInAWholePlan()
{
    // Eighteen days across the end of a month, with no list of branches, services or products set
    // here.
    Plan request = Plan::over(QDate(2026, 2, 27), QDate(2026, 3, 16));
    request.operatorCode = superv;
    const QStringList answer = plan(request);
    const qint64 number = planNumber(answer);
    QVERIFY2(number > 0, qPrintable(answer.join(QLatin1Char('|'))));
    QSqlDatabase db = m_fixture->db();
    // Guards the next check, which a nearly empty plan would pass without proving anything.
    QVERIFY(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?"), { number })
            .toInt()
        > 5000);
    // The inner query keeps the keys that occur more than once, and the outer one counts them.
    // GROUP BY puts NULLs together, so rows without a dish are checked as well. The day is not
    // part of the key: the whole period must end up in one row.
    QCOMPARE(scalar(db,
                 QStringLiteral("SELECT COUNT(*) FROM (SELECT CDFILIAL FROM CONSPLAN"
                                " WHERE NRCONSPLAN = ?"
                                " GROUP BY CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO"
                                " HAVING COUNT(*) > 1) R"),
                 { number })
                 .toInt(),
        0);
}

// The place of each row in the alphabetical order, as the server writes it,
// is the order the database itself gives by the same keys and collation.
void tst_ConsumptionPlanRows::alphabeticalPlacesFollowTheNames()
{
    Plan request = Plan::over(QDate(2026, 2, 27), QDate(2026, 3, 16));
    request.operatorCode = superv;
    const qint64 number = planNumber(plan(request));
    QVERIFY(number > 0);
    QSqlDatabase db = m_fixture->db();
    // Must come before the sorted query, which names the pt-BR-x-icu collation; SQLite accepts
    // only collations registered on the connection in use.
    SqlCollation::install(db);
    const auto lines = [&](const QString &sql) {
        QStringList found;
        QSqlQuery query = run(db, sql, { number });
        while (query.next())
            found << query.value(0).toString();
        return found;
    };
    const QStringList written = lines(QStringLiteral(
        "SELECT NRLINHA FROM CONSPLANALFA WHERE NRCONSPLAN = ? ORDER BY NRLINHAALFA"));
    // Kinds are ordered C, P, F, which is not their alphabetical order. COALESCE gives rows
    // without a dish an empty name, because SQLite and PostgreSQL place NULLs at opposite ends.
    // The line number comes last so that rows with equal names still have one definite order.
    const QStringList sorted = lines(QStringLiteral(
        "SELECT C.NRLINHA FROM CONSPLAN C"
        " JOIN PRODUTO P ON P.CDPRODUTO = C.CDPRODUTO JOIN FILIAL F ON F.CDFILIAL = C.CDFILIAL"
        " LEFT JOIN PRATO PR ON PR.CDPRATO = C.CDPRATO WHERE C.NRCONSPLAN = ?"
        " ORDER BY F.NMFILIAL COLLATE \"pt-BR-x-icu\", C.CDFILIAL,"
        " CASE C.IDTIPOCONS WHEN 'C' THEN 1 WHEN 'P' THEN 2 ELSE 3 END,"
        " COALESCE(PR.NMPRATO, '') COLLATE \"pt-BR-x-icu\", C.CDPRATO,"
        " P.NMPRODUTO COLLATE \"pt-BR-x-icu\", P.CDARVPROD, C.NRLINHA"));
    QVERIFY(sorted.size() > 5000);
    // Compared first, so that missing or surplus rows are reported as such and not as a difference
    // in order.
    QCOMPARE(written.size(), sorted.size());
    QCOMPARE(written, sorted);
}

void tst_ConsumptionPlanRows::statisticsKnowAFreshLargePlan()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("postgresql"))
        QSKIP("SQLite keeps no planner statistics here");
    Plan request = Plan::over(QDate(2026, 2, 27), QDate(2026, 3, 16));
    request.operatorCode = superv;
    const qint64 number = planNumber(plan(request));
    QVERIFY(number > 0);
    QSqlDatabase db = m_fixture->db();
    const int rows = scalar(
        db, QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?"), { number })
                         .toInt();
    // The estimate of the rows of the plan, from the first line of the plan
    // of a query on it ("... rows=N width=...").
    QSqlQuery explain(db);
    // The number is written into the statement, so the planner estimates for this very plan and
    // not for an unknown parameter.
    QVERIFY(explain.exec(
        QStringLiteral("EXPLAIN SELECT * FROM CONSPLAN WHERE NRCONSPLAN = %1").arg(number)));
    QVERIFY(explain.next());
    const QString line = explain.value(0).toString();
    // From "(cost=0.00..180.00 rows=6000 width=50)" the first cut leaves "6000 width=50)" and the
    // second "6000".
    const QString estimate
        = line.section(QStringLiteral("rows="), 1).section(QLatin1Char(' '), 0, 0);
    // The estimate comes from a sample, so half the real count is enough: 6000 rows need an
    // estimate above 3000. Statistics older than the plan would not know its number and would
    // suggest far fewer.
    QVERIFY2(estimate.toInt() > rows / 2, qPrintable(line));
}

void tst_ConsumptionPlanRows::planRefusedWhileTheDatabaseStaysLocked()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine != QLatin1String("sqlite"))
        QSKIP("only SQLite locks the whole database for a writer");
    QSqlDatabase db = m_fixture->db();
    // State before the refused call: the plan headers and the last plan number given out. Both
    // must be unchanged afterwards.
    const int headers = scalar(db, QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB")).toInt();
    const int plans = scalar(
        db, QStringLiteral("SELECT NRULTIMO FROM CONTADOR WHERE NMCONTADOR = 'NRCONSPLAN'"))
                          .toInt();
    auto client = m_fixture->client(superv); // logged in before the database is locked
    // Takes the write lock at once on the test's connection, without writing anything, so the
    // server cannot begin its own write.
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    // The server waits for its busy timeout (10 s), then gives up.
    const QStringList answer = PesqConsProdClient(*client).proConsPlan(pilotLunch());
    // Released before any comparison, because a failing QCOMPARE leaves the function and would
    // keep the database locked for whatever runs next.
    run(db, QStringLiteral("ROLLBACK"));
    QCOMPARE(answer,
        (QStringList { "Banco de dados ocupado por outra gravação; o plano de consumo não foi"
                       " calculado. Tente novamente em instantes.",
            QString() }));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB")).toInt(), headers);
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT NRULTIMO FROM CONTADOR WHERE NMCONTADOR = 'NRCONSPLAN'"))
            .toInt(),
        plans);
    // The same request now succeeds and takes the very next number, 42 after 41, so the refusal
    // used none up and left the server able to work.
    const qint64 after = planNumber(plan(pilotLunch()));
    QCOMPARE(after, qint64(plans + 1));
}

// Starts without a graphical application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_ConsumptionPlanRows)
#include "tst_ConsumptionPlanRows.moc"
