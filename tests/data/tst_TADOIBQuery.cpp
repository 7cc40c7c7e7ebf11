/*
 * Tests a query that holds several SQL texts and runs the one that suits the driver of its
 * connection. The text, the parameters parsed from it and the inner dataset returned by Query()
 * are checked together, because a parameter exists only if the chosen text names it. Each test
 * works on the shared m_query, which init() builds anew. Tests that register or open a connection
 * release m_query before that connection goes away, and this order has to be kept.
 */
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "tests/common/TestDatabase.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

// The multi-dialect query: which text runs on which engine, its parameters,
// its connection and the data source it feeds.
class tst_TADOIBQuery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void textForEngine_data();
    void textForEngine();
    void runsTheTextOfItsEngine_data();
    void runsTheTextOfItsEngine();
    void editedTextKeepsParameterValues();
    void defaultConnectionWithoutSetDatabase();
    void setDataSource();

private:
    std::unique_ptr<TADOIBQuery> m_query;
};

void tst_TADOIBQuery::init()
{
    // Qt Test runs this before each test function and each of its data rows, so no text, parameter
    // or connection carries over.
    m_query = std::make_unique<TADOIBQuery>();
    m_query->setObjectName(QStringLiteral("qryFilialPesq"));
}

void tst_TADOIBQuery::cleanup()
{
    // Some tests have already released the query by now; resetting an empty pointer does nothing.
    m_query.reset();
}

void tst_TADOIBQuery::textForEngine_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("expected");

    // The list entries are joined with a newline, so "SELECT 1" and "FROM T" become one text of
    // two lines. The filled SQL_ORACLE is ignored for this driver.
    QTest::newRow("SQLite runs SQL") << "QSQLITE"
                                     << "SELECT 2"
                                     << "SELECT 1\nFROM T";
    QTest::newRow("PostgreSQL runs SQL_ORACLE") << "QPSQL"
                                                << "SELECT 2"
                                                << "SELECT 2";
    // A text of blanks alone counts as no text, so the generic SQL is used.
    QTest::newRow("PostgreSQL falls back to SQL") << "QPSQL"
                                                  << "  "
                                                  << "SELECT 1\nFROM T";
}

void tst_TADOIBQuery::textForEngine()
{
    QFETCH(QString, driver);
    QFETCH(QString, oracle);
    QFETCH(QString, expected);
    {
        const QString name = QStringLiteral("tst_text_") + driver;
        m_query->SetDatabase(
            QSqlDatabase::addDatabase(driver, name)); // never opened: the driver decides
        m_query->SQL() << QStringLiteral("SELECT 1") << QStringLiteral("FROM T");
        m_query->SQL_ORACLE() << oracle;
        // These two texts are filled for every row to show that neither driver picks them.
        m_query->SQL_MSSQL() << QStringLiteral("SELECT 3");
        m_query->SQL_IB() << QStringLiteral("SELECT 4");
        QCOMPARE(m_query->sqlForEngine(), expected);
        // The query goes first and the block ends the life of the local objects, because
        // QSqlDatabase::removeDatabase() expects that nothing still uses the connection.
        m_query.reset();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_text_") + driver);
}

void tst_TADOIBQuery::runsTheTextOfItsEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("which");
    QTest::newRow("sqlite") << "sqlite"
                            << "generic";
    QTest::newRow("postgresql") << "postgresql"
                                << "server";
}

void tst_TADOIBQuery::runsTheTextOfItsEngine()
{
    QFETCH(QString, engine);
    QFETCH(QString, which);
    TestDatabase database(engine);
    KRD_REQUIRE_DATABASE(database);
    m_query->SetDatabase(database.db());
    // Each text has its own parameter and its own constant in WHICH, so both the parsing and the
    // returned row reveal which text was used.
    m_query->SQL() << QStringLiteral("SELECT 'generic' AS WHICH, :P_A AS A");
    m_query->SQL_ORACLE() << QStringLiteral("SELECT 'server' AS WHICH")
                          << QStringLiteral("WHERE :P_B = 'b'");

    const QString used
        = engine == QLatin1String("sqlite") ? QStringLiteral("P_A") : QStringLiteral("P_B");
    const QString unused
        = engine == QLatin1String("sqlite") ? QStringLiteral("P_B") : QStringLiteral("P_A");
    // The value is the last letter of the name in lower case: P_A gets "a" and P_B gets "b". The
    // second one satisfies WHERE :P_B = 'b'; another value would leave the PostgreSQL result
    // empty.
    m_query->ParamByName(used).SetAsString(used.right(1).toLower());
    // The parameter of the other text is unknown to the query, and asking for it throws instead of
    // creating it.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_query->ParamByName(unused));
    m_query->Open();
    QVERIFY(m_query->Active());
    QVERIFY(!m_query->IsEmpty());
    QCOMPARE(m_query->Query()->FieldByName(QStringLiteral("WHICH"))->AsString(), which);

    m_query->Close();
    QVERIFY(!m_query->Active());
    QVERIFY(m_query->IsEmpty());
    // m_query is a member and would outlive the local database, so it is released before the
    // function ends.
    m_query.reset();
}

void tst_TADOIBQuery::editedTextKeepsParameterValues()
{
    m_query->SQL() << QStringLiteral("SELECT CDFILIAL FROM FILIAL")
                   << QStringLiteral("WHERE CDFILIAL = :P_CDFILIAL");
    // The value is set before the text grows by a line. Parsing the new text must carry it over by
    // name, and the lookup after it also shows that letter case does not matter.
    m_query->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0001"));
    m_query->SQL() << QStringLiteral("ORDER BY CDFILIAL");
    QCOMPARE(m_query->ParamByName(QStringLiteral("p_cdfilial")).AsString(), QStringLiteral("0001"));
    // The inner dataset has to hold the edited text, with all three lines joined by newlines.
    QCOMPARE(m_query->Query()->SQL(), m_query->SQL().join(QLatin1Char('\n')));
}

void tst_TADOIBQuery::defaultConnectionWithoutSetDatabase()
{
    QTemporaryDir dir;
    {
        // Without a connection name this registers Qt's default connection, which the query falls
        // back on because SetDatabase() is never called here.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(dir.filePath(QStringLiteral("default.db")));
        QVERIFY(db.open());
        m_query->SQL() << QStringLiteral("SELECT 'default' AS WHICH");
        m_query->Open();
        QCOMPARE(m_query->Query()->FieldByName(QStringLiteral("WHICH"))->AsString(),
            QStringLiteral("default"));
        m_query.reset();
    }
    // The false asks for the connection without opening it. It is closed before the temporary
    // directory is deleted, and the temporary handle is gone by the time the connection is
    // removed.
    QSqlDatabase::database(QLatin1StringView(QSqlDatabase::defaultConnection), false).close();
    QSqlDatabase::removeDatabase(QLatin1StringView(QSqlDatabase::defaultConnection));
}

void tst_TADOIBQuery::setDataSource()
{
    TDataSource source;
    TClientDataSet groupBranches;

    m_query->SetDataSource(&source);
    // The source shows the inner dataset, not the query object itself.
    QCOMPARE(source.DataSet(), m_query->Query());
    QCOMPARE(source.model(), m_query->Query()->model());
    m_query->SetDataSource(nullptr);
    QVERIFY(!source.DataSet());

    // Once the source shows another dataset, letting go of it leaves it there.
    m_query->SetDataSource(&source);
    source.SetDataSet(&groupBranches);
    m_query->SetDataSource(nullptr);
    QCOMPARE(source.DataSet(), &groupBranches);
}

QTEST_GUILESS_MAIN(tst_TADOIBQuery)
#include "tst_TADOIBQuery.moc"
