/*
 * Exercises HostSession, the object through which the rest of the program asks who is logged in
 * and what the branch tables say. init builds one on a small demo database and installs it, after
 * which SessionServices::current() answers from it. The tests then read values, change the tables
 * behind its back through m_demo, and check what is cached, what a refresh renews and which errors
 * missing data gives. The session has to go before its connection, and the connection before the
 * database.
 */
#include "host/HostSession.h"
#include "tests/common/TestDatabase.h"

#include <QtTest>
#include <memory>

class tst_HostSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersTheSession();
    void processingDatePerBranch_data();
    void processingDatePerBranch();
    void codePictures();
    void refreshReadsTheTablesAgain();
    void refreshWithAnUnknownTableChangesNothing();
    void missingValuesAreClearErrors_data();
    void missingValuesAreClearErrors();
    void installedWhileItLives();

private:
    std::unique_ptr<TestDatabase> m_demo;
    std::unique_ptr<HostSession> m_session;
};

// The identity is given as plain values, not looked up, so answersTheSession can compare them one
// by one. The session uses its own connection, named "session", on the file that m_demo owns.
void tst_HostSession::init()
{
    m_demo = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*m_demo);
    QSqlDatabase db
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("session"));
    db.setDatabaseName(m_demo->filePath());
    QVERIFY(db.open());
    HostSession::Identity identity;
    identity.operatorCode = QStringLiteral("REGSE");
    identity.operatorName = QStringLiteral("João Carlos Pereira");
    identity.branchCode = QStringLiteral("0002");
    identity.branchName = QStringLiteral("Refinaria Paulínia");
    identity.singleBranch = true;
    identity.serverHost = QStringLiteral("127.0.0.1");
    identity.serverPort = 18063;
    m_session = std::make_unique<HostSession>(db, identity, QStringLiteral("regional"));
    m_session->install();
}

// The session was built with a handle to the connection, and removeDatabase expects that no handle
// is left, so the session is destroyed first. The demo database comes last because the connection
// has its file open.
void tst_HostSession::cleanup()
{
    m_session.reset();
    QSqlDatabase::database(QStringLiteral("session")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("session"));
    m_demo.reset();
}

// Asks through SessionServices::current() rather than m_session, so it also proves that install()
// put this very session in place.
void tst_HostSession::answersTheSession()
{
    SessionServices &session = SessionServices::current();
    QCOMPARE(session.operador(), QStringLiteral("REGSE"));
    QCOMPARE(session.filiProc(), QStringLiteral("0002"));
    QVERIFY(session.moduFili());
    QCOMPARE(session.webURL(), QStringLiteral("127.0.0.1"));
    QCOMPARE(session.webPort(), 18063);
    QCOMPARE(session.serverPassword(), QStringLiteral("regional"));
    QCOMPARE(session.database().databaseName(), m_demo->filePath());
}

// Dates differ from branch to branch, so an answer that ignored its argument and used the current
// branch, 0002, would fail in the other rows.
void tst_HostSession::processingDatePerBranch_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QDate>("date");
    QTest::newRow("0001") << "0001" << QDate(2026, 3, 2);
    QTest::newRow("0002, the current branch") << "0002" << QDate(2026, 3, 3);
    QTest::newRow("0004, rescinded contract") << "0004" << QDate(2026, 3, 5);
    QTest::newRow("0005") << "0005" << QDate(2026, 3, 6);
}

void tst_HostSession::processingDatePerBranch()
{
    QFETCH(QString, branch);
    QFETCH(QDate, date);
    QCOMPARE(SessionServices::current().dataProc(branch), date);
}

// Kind 0 is the picture for products and kind 1 the one for dishes. Another number is a mistake of
// the caller and gives std::invalid_argument, unlike a picture missing from the table, which is a
// std::runtime_error.
void tst_HostSession::codePictures()
{
    QCOMPARE(m_session->codePicture(0), QStringLiteral("99.99.999"));
    QCOMPARE(m_session->codePicture(1), QStringLiteral("999.9999"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_session->codePicture(2));
}

// The first question fills the cache with 2 March. The table then says 1 April, but the answer
// stays at 2 March until refreshLocalCache names FILIAL.
void tst_HostSession::refreshReadsTheTablesAgain()
{
    QCOMPARE(m_session->dataProc(QStringLiteral("0001")), QDate(2026, 3, 2));
    m_demo->exec(QStringLiteral("UPDATE FILIAL SET DTPROCESSO = ? WHERE CDFILIAL = '0001'"),
        { QDate(2026, 4, 1) });
    QCOMPARE(m_session->dataProc(QStringLiteral("0001")), QDate(2026, 3, 2)); // cached

    m_session->refreshLocalCache({ QStringLiteral("FILIAL"), QStringLiteral("SERVICO") });
    QCOMPARE(m_session->dataProc(QStringLiteral("0001")), QDate(2026, 4, 1));
}

// The list is refused as a whole. FILIAL stands before the unknown name on purpose: if tables were
// renewed one by one until the bad name came up, the last check would read 1 April instead of 2
// March.
void tst_HostSession::refreshWithAnUnknownTableChangesNothing()
{
    QCOMPARE(m_session->dataProc(QStringLiteral("0001")), QDate(2026, 3, 2));
    m_demo->exec(QStringLiteral("UPDATE FILIAL SET DTPROCESSO = ? WHERE CDFILIAL = '0001'"),
        { QDate(2026, 4, 1) });
    try {
        m_session->refreshLocalCache({ QStringLiteral("FILIAL"), QStringLiteral("CLIENTE") });
        QFAIL("an unknown table was accepted");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
            QStringLiteral("A tabela \"CLIENTE\" não faz parte do cache local."));
    }
    QCOMPARE(m_session->dataProc(QStringLiteral("0001")), QDate(2026, 3, 2));
}

// An empty change leaves the demo data as they are, since branch 9999 is not among them. The last
// row shows that a picture made of a blank counts as missing, just like a deleted one.
void tst_HostSession::missingValuesAreClearErrors_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("ask"); // 0, 1: code picture of that kind; -1: processing date of 9999
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown branch") << "" << -1 << "Filial \"9999\" não cadastrada.";
    QTest::newRow("no product picture")
        << "DELETE FROM PARAMGERAL WHERE CDPARAM = 'PICT_PRODUTO'" << 0
        << "A máscara de código de produto não está cadastrada (PARAMGERAL, PICT_PRODUTO).";
    QTest::newRow("blank dish picture")
        << "UPDATE PARAMGERAL SET DSVALOR = ' ' WHERE CDPARAM = 'PICT_PRATO'" << 1
        << "A máscara de código de prato não está cadastrada (PARAMGERAL, PICT_PRATO).";
}

void tst_HostSession::missingValuesAreClearErrors()
{
    QFETCH(QString, change);
    QFETCH(int, ask);
    QFETCH(QString, message);
    // The change is made before the session is first asked for the value, so no refresh is needed
    // for it to be seen.
    if (!change.isEmpty())
        m_demo->exec(change);
    try {
        if (ask < 0)
            m_session->dataProc(QStringLiteral("9999"));
        else
            m_session->codePicture(ask);
        QFAIL("no error");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

// Destroying the session also takes it out of SessionServices, so a late caller gets a
// std::logic_error rather than a dangling reference. The reset in cleanup then finds an empty
// pointer, which does no harm.
void tst_HostSession::installedWhileItLives()
{
    QCOMPARE(&SessionServices::current(), m_session.get());
    m_session.reset();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, SessionServices::current());
}

QTEST_MAIN(tst_HostSession)
#include "tst_HostSession.moc"
