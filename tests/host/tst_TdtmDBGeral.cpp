/*
 * Checks how the data module opens and closes its database: one open() gives both a connection
 * named "dtmDBGeral" and the default one, unless a default already exists, and a failed open()
 * leaves neither. The tests look at Qt's process-wide list of connections, so each must end with
 * that list empty, which cleanup() verifies after every test and data row. SQLite runs use a
 * TestDatabase made in init(); the PostgreSQL test takes its URL from the test settings.
 */
#include "host/TdtmDBGeral.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>

class tst_TdtmDBGeral : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensNamedAndDefaultConnections();
    void leavesAnExistingDefaultConnectionAlone();
    void badDatabaseIsAClearError_data();
    void badDatabaseIsAClearError();
    void opensPostgreSQL();

private:
    std::unique_ptr<TestDatabase> m_demo;
};

void tst_TdtmDBGeral::init()
{
    m_demo = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*m_demo);
}

void tst_TdtmDBGeral::cleanup()
{
    m_demo.reset();
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_TdtmDBGeral::opensNamedAndDefaultConnections()
{
    TdtmDBGeral dataModule;
    dataModule.open(m_demo->url());
    QVERIFY(dataModule.isOpen());
    QCOMPARE(dataModule.objectName(), QStringLiteral("dtmDBGeral"));
    QCOMPARE(dataModule.database().connectionName(), QStringLiteral("dtmDBGeral"));
    QSqlQuery named(dataModule.database());
    QVERIFY(named.exec(QStringLiteral("SELECT COUNT(*) FROM FILIAL")) && named.next());
    QCOMPARE(named.value(0).toInt(), 5);
    QSqlQuery byDefault(QSqlDatabase::database());
    QVERIFY(byDefault.exec(QStringLiteral("SELECT COUNT(*) FROM OPERADOR")) && byDefault.next());
    QCOMPARE(byDefault.value(0).toInt(), 4);
    // Assigning empty queries releases the results and their hold on the connections, which
    // close() is about to remove; Qt would otherwise report them as still in use.
    named = QSqlQuery();
    byDefault = QSqlQuery();

    dataModule.close();
    QVERIFY(!dataModule.isOpen());
    QVERIFY(!dataModule.database().isValid());
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_TdtmDBGeral::leavesAnExistingDefaultConnectionAlone()
{
    {
        // The block ends this handle, so that no copy is left when the connection is removed at
        // the end of the test.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        other.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(other.open());
    }
    {
        // No close() is called here: leaving the block destroys the module, and the check after it
        // expects its named connection gone and the foreign default one still there.
        TdtmDBGeral dataModule;
        dataModule.open(m_demo->url());
        QCOMPARE(QSqlDatabase::database().databaseName(), QStringLiteral(":memory:"));
    }
    QCOMPARE(QSqlDatabase::connectionNames(),
        QStringList { QString::fromLatin1(QSqlDatabase::defaultConnection) });
    // The test registered this connection itself, so it must remove it, or cleanup() would find it
    // in the list.
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

void tst_TdtmDBGeral::badDatabaseIsAClearError_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown kind of URL") << "mysql://x"
                                         << "unknown database URL \"mysql://x\" (expected "
                                            "sqlite:PATH or postgresql://USER@HOST:PORT/DB)";
    // The part after the path is QSqlError's text: SQLite's own message, a space, then the Qt
    // driver's message.
    QTest::newRow("SQLite file in a missing folder")
        << "sqlite:/nonexistent-krd/x.db"
        << "cannot open database sqlite:/nonexistent-krd/x.db: unable to open database file Error "
           "opening database";
}

void tst_TdtmDBGeral::badDatabaseIsAClearError()
{
    QFETCH(QString, url);
    QFETCH(QString, message);
    TdtmDBGeral dataModule;
    try {
        dataModule.open(url);
        // Reached only if open() returned without throwing.
        QFAIL("opened");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QVERIFY(!dataModule.isOpen());
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_TdtmDBGeral::opensPostgreSQL()
{
    const QString url = TestPaths::postgresUrl();
    if (url.isEmpty())
        QSKIP("KRD_TEST_PG_URL is not set");
    TdtmDBGeral dataModule;
    dataModule.open(url);
    QCOMPARE(dataModule.database().driverName(), QStringLiteral("QPSQL"));
    // The default connection must follow the URL's driver too, not just the named one.
    QCOMPARE(QSqlDatabase::database().driverName(), QStringLiteral("QPSQL"));
    QSqlQuery query(dataModule.database());
    QVERIFY(query.exec(QStringLiteral("SELECT 1")) && query.next());
}

QTEST_MAIN(tst_TdtmDBGeral)
#include "tst_TdtmDBGeral.moc"
