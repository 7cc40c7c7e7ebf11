/*
 * Checks that the free session functions answer from the TestSession that currently exists.
 * Creating the object in init is enough to install it, and destroying it takes the answers away.
 * No function gets the session as an argument, so a test only needs to change its fields.
 */
#include "services/vrx/SessionFunctions.h"
#include "tests/common/TestSession.h"

#include <QtTest>
#include <memory>
#include <stdexcept>

class tst_SessionFunctions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersFromTheInstalledSession();
    void DBPict_data();
    void DBPict();
    void withoutSessionThrows();

private:
    std::unique_ptr<TestSession> session;
};

void tst_SessionFunctions::init()
{
    session = std::make_unique<TestSession>();
    session->singleBranch = true;
    session->branch = QStringLiteral("0003");
    session->operatorCode = QStringLiteral("MARIA");
    // Keyed by branch, so DataProc needs the code that FiliProc returns.
    session->processingDates.insert(QStringLiteral("0003"), QDate(2026, 3, 4));
    session->serverHost = QStringLiteral("127.0.0.1");
    session->serverPort = 8063;
    session->pictures.insert(0, QStringLiteral("99.99.999"));
    session->pictures.insert(1, QStringLiteral("999.9999"));
}

void tst_SessionFunctions::cleanup()
{
    session.reset();
}

void tst_SessionFunctions::answersFromTheInstalledSession()
{
    QCOMPARE(ModuFili(), true);
    QCOMPARE(FiliProc(), QStringLiteral("0003"));
    QCOMPARE(Operador(), QStringLiteral("MARIA"));
    QCOMPARE(DataProc(FiliProc()), QDate(2026, 3, 4));
    QCOMPARE(WebURL(), QStringLiteral("127.0.0.1"));
    QCOMPARE(WebPort(), 8063);
    // "99.99.999" has three groups, so three levels; in "999.9999" below, the first level is three
    // characters long.
    QCOMPARE(DBPictObj(0).GetTtNiveis(), 3);
    QCOMPARE(DBPictObj(1).TamAcNivel(QStringLiteral("1")), 3);
    AtualizaLocalCache({ QStringLiteral("FILIAL"), QStringLiteral("SERVICO") });
    // A call is recorded as one entry holding all its tables, so two tables in one call give a
    // single inner list.
    const QList<QStringList> refreshed { { QStringLiteral("FILIAL"), QStringLiteral("SERVICO") } };
    QCOMPARE(session->refreshed, refreshed);
}

void tst_SessionFunctions::DBPict_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mask");

    QTest::newRow("products") << 0 << "99.99.999;0;_";
    QTest::newRow("dishes") << 1 << "999.9999;0;_";
    // Kind 7 isn't in the map. The mask is then wholly empty, without the ";0;_" ending.
    QTest::newRow("no picture of that kind") << 7 << "";
}

void tst_SessionFunctions::DBPict()
{
    QFETCH(int, kind);
    QFETCH(QString, mask);
    QCOMPARE(::DBPict(kind), mask);
}

void tst_SessionFunctions::withoutSessionThrows()
{
    // Leaves no session installed. The reset in cleanup then finds an empty pointer and does
    // nothing.
    session.reset();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, FiliProc());
}

QTEST_GUILESS_MAIN(tst_SessionFunctions)
#include "tst_SessionFunctions.moc"
