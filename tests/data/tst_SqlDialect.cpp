/*
 * Checks that a dialect is picked from a Qt driver name, that an unsupported driver is refused,
 * and that the SQL fragments a dialect returns really work on their engine. The first two tests
 * pass just a name and need no connection. The last one takes the dialect from an open database,
 * creates a table from its fragments, writes two rows in its write transaction and reads them back
 * through its concatenation.
 */
#include "platform/data/SqlDialect.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <stdexcept>

// The engine fragments, run on a real SQLite file and on the real PostgreSQL server.
class tst_SqlDialect : public QObject
{
    Q_OBJECT
private slots:
    void factoryByDriverName_data();
    void factoryByDriverName();
    void unknownDriverThrows();
    void fragmentsRunOnTheirEngine_data();
    void fragmentsRunOnTheirEngine();
};

void tst_SqlDialect::factoryByDriverName_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("begin");
    QTest::newRow("SQLite") << "QSQLITE" << int(SqlDialect::Engine::SQLite) << "BEGIN IMMEDIATE";
    QTest::newRow("PostgreSQL") << "QPSQL" << int(SqlDialect::Engine::PostgreSQL) << "BEGIN";
}

void tst_SqlDialect::factoryByDriverName()
{
    QFETCH(QString, driver);
    QFETCH(int, engine);
    QFETCH(QString, begin);
    const std::unique_ptr<SqlDialect> dialect = SqlDialect::forDriverName(driver);
    QCOMPARE(int(dialect->engine()), engine);
    QCOMPARE(dialect->beginWriteTransaction(), begin);
}

void tst_SqlDialect::unknownDriverThrows()
{
    try {
        SqlDialect::forDriverName(QStringLiteral("QODBC"));
        // Reached just when the call returns normally, so a missing exception fails the test.
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        // The whole text is compared, so a reworded message or a longer list of drivers has to be
        // changed here too.
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral(
                "no SQL dialect for database driver \"QODBC\" (expected QSQLITE or QPSQL)"));
    }
}

void tst_SqlDialect::fragmentsRunOnTheirEngine_data()
{
    addEngineRows();
}

void tst_SqlDialect::fragmentsRunOnTheirEngine()
{
    QFETCH(QString, engine);
    TestDatabase database(engine);
    KRD_REQUIRE_DATABASE(database);
    const std::unique_ptr<SqlDialect> dialect = SqlDialect::forDatabase(database.db());

    database.exec(
        QStringLiteral("CREATE TABLE PLAN (NRPLAN %1, CDFILIAL %2, CDSERVFILI %3)")
            .arg(dialect->autoIncrementKey(), dialect->textType(4), dialect->textType(5)));
    database.exec(dialect->beginWriteTransaction());
    // NRPLAN is left out so that the key fragment must number the rows itself; the checks below
    // expect 1 and 2.
    database.exec(QStringLiteral("INSERT INTO PLAN (CDFILIAL, CDSERVFILI) VALUES ('0001', '01')"));
    database.exec(QStringLiteral("INSERT INTO PLAN (CDFILIAL, CDSERVFILI) VALUES ('0002', NULL)"));
    database.exec(QStringLiteral("COMMIT"));

    QSqlQuery query(database.db());
    // For the first row the fragment joins '0001' and '01' into "000101".
    QVERIFY(query.exec(
        QStringLiteral("SELECT NRPLAN, %1 FROM PLAN ORDER BY NRPLAN")
            .arg(dialect->concat(QStringLiteral("CDFILIAL"), QStringLiteral("CDSERVFILI")))));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toLongLong(), 1);
    QCOMPARE(query.value(1).toString(), QStringLiteral("000101"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toLongLong(), 2);
    // One NULL operand has to make the whole result NULL, so a function that skips nulls, such as
    // PostgreSQL's concat(), would fail here.
    QVERIFY(query.value(1).isNull());
}

QTEST_GUILESS_MAIN(tst_SqlDialect)
#include "tst_SqlDialect.moc"
