/*
 * Makes plans through the client against a running server, then checks in the database which rows
 * are gone after a delete call or after another server starts with a purge age. The tests share
 * one pattern: makePlan creates the data, planRows and listRows count it, the test acts, and the
 * rows are counted again, so the comparison is with the count found before and not with a fixed
 * number. The helpers work through m_fixture, so init has to run before them. Plan and product
 * list are counted apart because they are deleted by separate calls.
 */
#include "db/DemoLoader.h"
#include "platform/rpc/ServerResult.h"
#include "tests/common/EngineRows.h"
#include "tests/rdm/EngineFixtures.h"
#include "tests/rdm/PesqConsProdClient.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using Plan = PesqConsProdClient::Plan;
using rpc::ServerResult;

namespace {

const QString superv = QString::fromLatin1(DemoLoader::operatorAll);
const QString regional = QString::fromLatin1(DemoLoader::operatorRegional);

// The SQL must have exactly one placeholder, which takes the number. A failed query ends the whole
// run, since a returned 0 would look like rows correctly deleted.
int count(QSqlDatabase db, const QString &sql, qint64 number)
{
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query.value(0).toInt();
}

// Table and key are inserted into the text because identifiers cannot be bound as parameters; the
// date and the number are bound.
void age(QSqlDatabase db, const QString &table, const QString &key, qint64 number, int hours)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE %1 SET DTCRIACAO = ? WHERE %2 = ?").arg(table, key));
    // Counted back from now in UTC: 25 hours become addSecs(-90000).
    query.addBindValue(QDateTime::currentDateTimeUtc().addSecs(-3600 * hours));
    query.addBindValue(number);
    // Exactly one header must change. With none changed the plan would stay young, and the test
    // that expects no purge would pass without proving anything.
    if (!query.exec() || query.numRowsAffected() != 1)
        qFatal("cannot age %s %lld: %s", qPrintable(table), number,
            qPrintable(query.lastError().text()));
}

} // namespace

// DelConsPlan, DelLista and the purge of abandoned plans, on a real server,
// on SQLite and on the PostgreSQL server of the run.
class tst_PlanPurge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();

    void deletePlan_data();
    void deletePlan();
    void deleteList_data();
    void deleteList();
    void abandonedPlansPurgedAtServerStart_data();
    void abandonedPlansPurgedAtServerStart();

private:
    // Both numbers stay 0 when the server did not answer with a plan, so callers check for values
    // above 0 before they go on.
    struct Made
    {
        qint64 plan = 0;
        qint64 list = 0;
    };
    // A plan with every view, or by ProConsPlanVisoes with `views`.
    Made makePlan(const QString &operatorCode, const std::optional<QString> &views = {});
    int planRows(qint64 plan);
    int listRows(qint64 list);

    EngineFixtures m_fixtures;
    PlanFixture *m_fixture = nullptr;
};

void tst_PlanPurge::initTestCase_data()
{
    // These rows are global test data, so every test function runs once for each of them, combined
    // with its own rows.
    addEngineRows();
}

void tst_PlanPurge::init()
{
    KRD_ENGINE_FIXTURE(m_fixtures, m_fixture);
}

tst_PlanPurge::Made tst_PlanPurge::makePlan(
    const QString &operatorCode, const std::optional<QString> &views)
{
    Plan request = Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 3));
    request.operatorCode = operatorCode;
    request.views = views;
    auto client = m_fixture->client(operatorCode);
    const QStringList answer = PesqConsProdClient(*client).proConsPlan(request);
    Made made;
    // A made plan is answered with two entries, the plan number after an underscore and the list
    // number: "_12" and "34" give plan 12 and list 34. Other answers, such as an error text, leave
    // both at 0.
    if (answer.size() == 2 && answer.at(0).startsWith(QLatin1Char('_'))) {
        made.plan = answer.at(0).mid(1).toLongLong();
        made.list = answer.at(1).toLongLong();
    }
    return made;
}

// The rows of the plan in its header, its rows and every view.
int tst_PlanPurge::planRows(qint64 plan)
{
    // One sum over six tables is enough for the tests: it reaches 0 only when none of them holds a
    // row of the plan. Views that were not asked for simply add 0.
    int rows = 0;
    for (const char *table : { "CONSPLANCAB", "CONSPLAN", "CONSPLANPROD", "CONSPLANALFA",
             "CONSPLANSERV", "CONSPLANSERVALFA" })
        rows += count(m_fixture->db(),
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NRCONSPLAN = ?")
                .arg(QLatin1String(table)),
            plan);
    return rows;
}

int tst_PlanPurge::listRows(qint64 list)
{
    // Lines and header are added up, so a header left behind without its lines still shows as 1.
    return count(m_fixture->db(),
               QStringLiteral("SELECT COUNT(*) FROM LISTAPROD WHERE NRLISTAPROD = ?"), list)
        + count(m_fixture->db(),
            QStringLiteral("SELECT COUNT(*) FROM LISTAPRODCAB WHERE NRLISTAPROD = ?"), list);
}

void tst_PlanPurge::deletePlan_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("text"); // %1 is the plan number
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("withoutViews"); // only CONSPLAN and CONSPLANPROD

    QTest::newRow("the plan string") << superv << superv << "_%1" << 1 << true << false;
    QTest::newRow("a plan without views") << superv << superv << "_%1" << 1 << true << true;
    // The second call finds nothing to delete and must still answer with an empty text.
    QTest::newRow("deleted twice") << superv << superv << "_%1" << 2 << true << false;
    QTest::newRow("blank") << superv << superv << "" << 1 << false << false;
    QTest::newRow("an error text sent back")
        << superv << superv << "Produto deve ser informado." << 1 << false << false;
    QTest::newRow("the number without its underscore")
        << superv << superv << "%1" << 1 << false << false;
    // For plan 12 this sends "_12 OR 1=1". The text must be refused as a whole, neither cut down
    // to 12 nor passed on as a condition.
    QTest::newRow("underscore and SQL text")
        << superv << superv << "_%1 OR 1=1" << 1 << false << false;
    // The refusal is silent: the call answers as for a success, and only the row count shows that
    // nothing was deleted.
    QTest::newRow("a plan of another operator")
        << regional << superv << "_%1" << 1 << false << false;
}

void tst_PlanPurge::deletePlan()
{
    QFETCH(QString, owner);
    QFETCH(QString, caller);
    QFETCH(QString, text);
    QFETCH(int, calls);
    QFETCH(bool, deleted);
    QFETCH(bool, withoutViews);

    // Passing QString() fills the optional with an empty list of views, while leaving the argument
    // out asks for every view.
    const Made made = withoutViews ? makePlan(owner, QString()) : makePlan(owner);
    QVERIFY(made.plan > 0);
    const int rows = planRows(made.plan);
    // More than one row means that there is more than a lone header to delete.
    QVERIFY(rows > 1);
    auto client = m_fixture->client(caller);
    // QString::arg warns when the text has no place marker, so texts without %1 are sent as they
    // stand.
    const QString planText = text.contains(QLatin1String("%1")) ? text.arg(made.plan) : text;
    for (int i = 0; i < calls; ++i)
        QCOMPARE(PesqConsProdClient(*client).delConsPlan(planText), QString());
    QCOMPARE(planRows(made.plan), deleted ? 0 : rows);
    QVERIFY(listRows(made.list) > 0); // the product list goes with DelLista only
}

void tst_PlanPurge::deleteList_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("text"); // %1 is the list number
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("the list number") << superv << superv << "%1" << 1 << "" << true;
    QTest::newRow("deleted twice") << superv << superv << "%1" << 2 << "" << true;
    QTest::newRow("blank") << superv << superv << "" << 1 << "" << false;
    // No error and no deletion: a foreign list is left alone without a message.
    QTest::newRow("a list of another operator") << regional << superv << "%1" << 1 << "" << false;
    QTest::newRow("not a number") << superv << superv << "abc" << 1
                                  << "Número de lista de produtos inválido: \"abc\"." << false;
    // The message quotes just the first 20 characters of the text, which is why it ends in the
    // middle of the table name.
    QTest::newRow("number and SQL text")
        << superv << superv << "1; DELETE FROM LISTAPROD" << 1
        << "Número de lista de produtos inválido: \"1; DELETE FROM LISTA\"." << false;
}

void tst_PlanPurge::deleteList()
{
    QFETCH(QString, owner);
    QFETCH(QString, caller);
    QFETCH(QString, text);
    QFETCH(int, calls);
    QFETCH(QString, error);
    QFETCH(bool, deleted);

    const Made made = makePlan(owner);
    QVERIFY(made.list > 0);
    const int rows = listRows(made.list);
    QVERIFY(rows > 1);
    auto client = m_fixture->client(caller);
    const QString listText = text.contains(QLatin1String("%1")) ? text.arg(made.list) : text;
    for (int i = 0; i < calls; ++i) {
        const rpc::Value answer = PesqConsProdClient(*client).delLista(listText);
        QCOMPARE(ServerResult::errorText(answer), error);
    }
    QCOMPARE(listRows(made.list), deleted ? 0 : rows);
    // Deleting the list must leave its plan in place, the reverse of the last check in deletePlan.
    QVERIFY(planRows(made.plan) > 0);
}

void tst_PlanPurge::abandonedPlansPurgedAtServerStart_data()
{
    QTest::addColumn<QString>("purgeHours");
    QTest::addColumn<bool>("purged");

    // The aged plan was made 25 hours ago.
    QTest::newRow("older than the purge age") << "24" << true;
    QTest::newRow("younger than the purge age") << "48" << false;
}

void tst_PlanPurge::abandonedPlansPurgedAtServerStart()
{
    QFETCH(QString, purgeHours);
    QFETCH(bool, purged);

    const Made aged = makePlan(superv);
    const Made agedWithoutViews = makePlan(superv, QString());
    const Made fresh = makePlan(superv);
    QVERIFY(aged.plan > 0 && agedWithoutViews.plan > 0 && fresh.plan > 0);
    QSqlDatabase db = m_fixture->db();
    // Plan and list each have their own DTCRIACAO, so both headers are moved back.
    age(db, QStringLiteral("CONSPLANCAB"), QStringLiteral("NRCONSPLAN"), aged.plan, 25);
    age(db, QStringLiteral("LISTAPRODCAB"), QStringLiteral("NRLISTAPROD"), aged.list, 25);
    // The list of this plan keeps its fresh date and is not checked below.
    age(db, QStringLiteral("CONSPLANCAB"), QStringLiteral("NRCONSPLAN"), agedWithoutViews.plan, 25);
    const int agedPlanRows = planRows(aged.plan);
    const int agedWithoutViewsRows = planRows(agedWithoutViews.plan);
    const int agedListRows = listRows(aged.list);
    const int freshPlanRows = planRows(fresh.plan);
    const int freshListRows = listRows(fresh.list);

    // The counts follow directly after start(), so the purge has to be complete by the time it
    // returns true.
    TestServer second(m_fixture->url(), { QStringLiteral("--purge-hours"), purgeHours });
    QVERIFY2(second.start(), qPrintable(second.failure()));

    QCOMPARE(planRows(aged.plan), purged ? 0 : agedPlanRows);
    QCOMPARE(planRows(agedWithoutViews.plan), purged ? 0 : agedWithoutViewsRows);
    QCOMPARE(listRows(aged.list), purged ? 0 : agedListRows);
    // The fresh plan must survive with either purge age, which shows that rows are chosen by their
    // age.
    QCOMPARE(planRows(fresh.plan), freshPlanRows);
    QCOMPARE(listRows(fresh.list), freshListRows);
}

QTEST_GUILESS_MAIN(tst_PlanPurge)
#include "tst_PlanPurge.moc"
