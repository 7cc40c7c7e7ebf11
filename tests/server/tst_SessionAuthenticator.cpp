#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using rpc::RpcError;
using rpc::Value;

namespace {

// Compared word for word, so changing the server's text means changing this one.
const QString invalidSession
    = QStringLiteral("Sessão inválida: faça login no servidor de aplicação.");
// A wrong password, an unknown operator and a locked login all get this same text, so the answer
// does not tell a caller which it was.
const QString refused = QStringLiteral("Operador ou senha inválidos.");

// The 32 hash bytes become 64 lower-case hex digits, the same form as a token. A hash sent as a
// token is therefore refused for its value, not its shape.
QString sha256(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// Operator login and sessions of a real krd-server, on SQLite and on the
// PostgreSQL server of the run.
class tst_SessionAuthenticator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void loginGivesAToken();
    void loginRefused_data();
    void loginRefused();
    void callWithoutAValidToken_data();
    void callWithoutAValidToken();
    void tokenCarriesTheOperator();
    void sessionOutlivesTheServer();
    void logoutEndsTheSessionOnEveryServer();
    void idleSessionExpires();
    void secretsStayOutOfTheLog();
    void repeatedFailuresLockTheLogin();
    void successClearsTheFailures();
    void burstOfWrongLoginsGetsNoMoreChecksThanThePolicy();
    void rightLoginsAtOnceAllSucceed();
    void lockEndsWithItsCount();
    void knownDeviceLogsInWhileOthersGuess();
    void purgeTakesTurnsAcrossServers();

private:
    bool restartServer();
    // Ends every wait between failed logins (not the locks), as if the
    // client had waited.
    void endWaits();
    int sessionCount();
    rpc::Client client() const { return rpc::Client(m_server->host(), m_server->port()); }

    // Declared before the server so that it outlives it on destruction.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestServer> m_server;
};

// Supplies the global engine column that init() fetches, which makes every test run once per row.
void tst_SessionAuthenticator::initTestCase_data()
{
    addEngineRows();
}

void tst_SessionAuthenticator::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_database = std::make_unique<TestDatabase>(engine, TestDatabase::Content::SchemaAndOperator);
    KRD_REQUIRE_DATABASE(*m_database);
    // A failed check here keeps the test function from running, so the tests can rely on both
    // members being set.
    QVERIFY(restartServer());
}

void tst_SessionAuthenticator::cleanup()
{
    m_server.reset();
    m_database.reset();
}

bool tst_SessionAuthenticator::restartServer()
{
    // Reset first: a plain assignment would construct the new server while the old one still
    // existed.
    m_server.reset();
    m_server = std::make_unique<TestServer>(
        m_database->url(), QStringList {}, TestServer::Modules::WithTestEcho);
    if (m_server->start())
        return true;
    // The callers only verify the returned bool, so the reason is printed here or it would be
    // lost.
    qWarning("%s", qPrintable(m_server->failure()));
    return false;
}

void tst_SessionAuthenticator::endWaits()
{
    QSqlQuery end(m_database->db());
    QVERIFY(end.prepare(
        QStringLiteral("UPDATE LOGINFALHA SET DTLIBERACAO = ? WHERE IDBLOQUEIO = 'N'")));
    end.addBindValue(QDateTime::currentDateTimeUtc().addSecs(-1));
    QVERIFY2(end.exec(), qPrintable(end.lastError().text()));
}

int tst_SessionAuthenticator::sessionCount()
{
    QSqlQuery query(m_database->db());
    // A failed query gives -1, which no test expects, so it cannot pass for an empty table.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM SESSAOSERV")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_SessionAuthenticator::loginGivesAToken()
{
    rpc::Client c = client();
    const QString token = c.login(TestDatabase::operatorCode(), TestDatabase::password());
    // The anchors demand exactly 64 lower-case hex digits, nothing before or after.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch(),
        qPrintable(token));

    QSqlQuery query(m_database->db());
    QVERIFY(query.exec(
        QStringLiteral("SELECT CDTOKENHASH, CDOPERADOR, DTCRIACAO, DTULTIMOUSO FROM SESSAOSERV")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), sha256(token)); // the table never holds the token itself
    QCOMPARE(query.value(1).toString(), TestDatabase::operatorCode());
    QVERIFY(!query.value(2).isNull());
    // One login makes exactly one row.
    QVERIFY(!query.next());

    // A second login of the same operator gets its own token and leaves the first session in
    // place, hence two rows.
    const QString second = client().login(TestDatabase::operatorCode(), TestDatabase::password());
    QVERIFY(second != token);
    QCOMPARE(sessionCount(), 2);
}

void tst_SessionAuthenticator::loginRefused_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("password");

    QTest::newRow("wrong password")
        << TestDatabase::operatorCode() << QStringLiteral("fogão a lenha 7");
    QTest::newRow("empty password") << TestDatabase::operatorCode() << QString();
    QTest::newRow("unknown operator") << QStringLiteral("9999") << TestDatabase::password();
    // Put into the SQL text as it stands, this would turn a condition true; the test expects the
    // ordinary refusal.
    QTest::newRow("operator code as an SQL trick")
        << QStringLiteral("' OR '1'='1") << QStringLiteral("' OR '1'='1");
}

void tst_SessionAuthenticator::loginRefused()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, password);

    rpc::Client c = client();
    try {
        c.login(operatorCode, password);
        // Reached only if login() did not throw. It ends the test, so the row count below is
        // checked after a refusal only.
        QFAIL("logged in");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::LoginRefused));
        QCOMPARE(e.message(), refused);
    }
    // A refused login leaves no session row behind.
    QCOMPARE(sessionCount(), 0);
}

void tst_SessionAuthenticator::callWithoutAValidToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("hashOfASession"); // send the stored hash of a real session
    QTest::newRow("no token") << QString() << false;
    QTest::newRow("malformed token") << QStringLiteral("abc") << false;
    QTest::newRow("unknown token") << QString(64, QLatin1Char('a')) << false;
    // The token is left empty here because the hash is known only after the test has logged in.
    QTest::newRow("hash of a session instead of its token") << QString() << true;
}

void tst_SessionAuthenticator::callWithoutAValidToken()
{
    QFETCH(QString, token);
    QFETCH(bool, hashOfASession);
    // The login creates a real session, and the token is replaced by the value stored for it. What
    // the table holds must not work as a token.
    if (hashOfASession)
        token = sha256(client().login(TestDatabase::operatorCode(), TestDatabase::password()));

    rpc::Client c = client();
    c.setBearerToken(token);
    try {
        c.call(QStringLiteral("Test.Echo.Operator"));
        QFAIL("the call went through");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::InvalidSession));
        QCOMPARE(e.message(), invalidSession);
    }
    // Uses the same client, which still carries the rejected token.
    QCOMPARE(c.hostedModules().size(), 2); // the handshake needs no session
}

void tst_SessionAuthenticator::tokenCarriesTheOperator()
{
    rpc::Client c = client();
    // The client keeps the token from login() and sends it with the next call, so no
    // setBearerToken() is needed. The server must find the operator from the token alone.
    c.login(TestDatabase::operatorCode(), TestDatabase::password());
    QVERIFY(c.call(QStringLiteral("Test.Echo.Operator")) == Value(TestDatabase::operatorCode()));
}

void tst_SessionAuthenticator::sessionOutlivesTheServer()
{
    const QString token = client().login(TestDatabase::operatorCode(), TestDatabase::password());
    // The new server has only the stored row to go by, so accepting the old token shows that
    // sessions are read from the database.
    QVERIFY(restartServer());
    rpc::Client c = client();
    c.setBearerToken(token);
    QVERIFY(c.call(QStringLiteral("Test.Echo.Operator")) == Value(TestDatabase::operatorCode()));
}

// Revocation is at once: a session ended through one server no longer
// opens calls on another that served it a moment before.
void tst_SessionAuthenticator::logoutEndsTheSessionOnEveryServer()
{
    TestServer other(m_database->url(), {}, TestServer::Modules::WithTestEcho);
    QVERIFY2(other.start(), qPrintable(other.failure()));
    rpc::Client c = client();
    const QString token = c.login(TestDatabase::operatorCode(), TestDatabase::password());
    rpc::Client elsewhere(other.host(), other.port());
    elsewhere.setBearerToken(token);
    QVERIFY(elsewhere.call(QStringLiteral("Test.Echo.Operator"))
        == Value(TestDatabase::operatorCode()));

    QVERIFY(c.logout());
    QCOMPARE(sessionCount(), 0);
    QVERIFY(!c.logout()); // nothing left to end
    try {
        elsewhere.call(QStringLiteral("Test.Echo.Operator"));
        QFAIL("the ended session still opened a call");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::InvalidSession));
    }
}

void tst_SessionAuthenticator::idleSessionExpires()
{
    const QString token = client().login(TestDatabase::operatorCode(), TestDatabase::password());
    QSqlQuery age(m_database->db());
    age.prepare(QStringLiteral("UPDATE SESSAOSERV SET DTULTIMOUSO = :used"));
    // Puts the last use 13 hours, or 46800 seconds, into the past. The time is in UTC and bound as
    // a value, which leaves its format to each engine's driver.
    age.bindValue(QStringLiteral(":used"), QDateTime::currentDateTimeUtc().addSecs(-13 * 3600));
    QVERIFY2(age.exec(), qPrintable(age.lastError().text()));
    QVERIFY(restartServer()); // a fresh server has no cached sessions, and purges at start
    QCOMPARE(sessionCount(), 0);

    rpc::Client c = client();
    c.setBearerToken(token);
    QVERIFY_THROWS_EXCEPTION(RpcError, c.call(QStringLiteral("Test.Echo.Operator")));
}

void tst_SessionAuthenticator::secretsStayOutOfTheLog()
{
    // Declared outside the block because the log is searched for it after the client is gone.
    QString token;
    {
        rpc::Client c = client();
        QVERIFY_THROWS_EXCEPTION(
            RpcError, c.login(TestDatabase::operatorCode(), QStringLiteral("senha-errada-123")));
        // A password typed into the operator field names no operator.
        QVERIFY_THROWS_EXCEPTION(RpcError, c.login(QStringLiteral("segredo-9"), QString()));
        token = c.login(TestDatabase::operatorCode(), TestDatabase::password());
        c.call(QStringLiteral("Test.Echo.Operator"));
    } // its idle connection would hold the server's stop for the keep-alive time
    // The log is read only after a normal stop, so it covers everything the server wrote.
    QCOMPARE(m_server->stop(), 0);

    const QString log = m_server->stderrText();
    // The known operator's code may appear in the log; the text typed for an unknown one may not.
    QVERIFY2(log.contains(QStringLiteral("login refused for operator 0001")), qPrintable(log));
    QVERIFY2(
        log.contains(QStringLiteral("login refused for an unknown operator")), qPrintable(log));
    // Searches for just the first part of the typed text, so a shortened copy in the log would
    // fail too.
    QVERIFY(!log.contains(QStringLiteral("segredo")));
    QVERIFY(!log.contains(QStringLiteral("senha-errada-123")));
    QVERIFY(!log.contains(TestDatabase::password()));
    QVERIFY(!log.contains(token));
    // The stored hash counts as a secret here as well as the token.
    QVERIFY(!log.contains(sha256(token)));
}

void tst_SessionAuthenticator::repeatedFailuresLockTheLogin()
{
    // Every server on the database keeps the count: the lock made through one
    // holds on the other.
    TestServer other(m_database->url(),
        { QStringLiteral("--login-lock-after"), QStringLiteral("4") },
        TestServer::Modules::WithTestEcho);
    QVERIFY2(other.start(), qPrintable(other.failure()));
    rpc::Client throughOther(other.host(), other.port());
    for (int i = 0; i < 4; ++i) {
        endWaits();
        try {
            throughOther.login(TestDatabase::operatorCode(), QStringLiteral("chute-%1").arg(i));
            QFAIL("a wrong password was accepted");
        } catch (const RpcError &e) {
            QCOMPARE(e.message(), QStringLiteral("Operador ou senha inválidos."));
        }
    }
    rpc::Client c = client();
    try {
        c.login(TestDatabase::operatorCode(), TestDatabase::password());
        QFAIL("the right password opened a locked login");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::LoginRefused));
        QCOMPARE(e.message(), QStringLiteral("Operador ou senha inválidos."));
    }
    QCOMPARE(sessionCount(), 0);
    QCOMPARE(other.stop(), 0);
    const QString log = other.stderrText();
    QVERIFY2(log.contains(QStringLiteral(
                 "logins locked after repeated failures for operator 0001 from 127.0.0.1")),
        qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("chute")));
}

void tst_SessionAuthenticator::successClearsTheFailures()
{
    TestServer strict(m_database->url(),
        { QStringLiteral("--login-lock-after"), QStringLiteral("4") },
        TestServer::Modules::WithTestEcho);
    QVERIFY2(strict.start(), qPrintable(strict.failure()));
    rpc::Client c(strict.host(), strict.port());
    // Two failures cost no wait; the login in between starts the count anew,
    // so four failures in all never reach the lock.
    for (int round = 0; round < 2; ++round) {
        // The count goes 1, 2, then back to zero with the login, and the same again in the second
        // round. If it were not cleared, the second round would bring it to 4 and the last login
        // would be refused.
        for (int i = 0; i < 2; ++i)
            QVERIFY_THROWS_EXCEPTION(
                RpcError, c.login(TestDatabase::operatorCode(), QStringLiteral("errada")));
        QVERIFY(!c.login(TestDatabase::operatorCode(), TestDatabase::password()).isEmpty());
    }
}

namespace {

QByteArray loginRequest(int id, const QString &password, const QByteArray &deviceCookie = {})
{
    const QByteArray body = R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id)
        + R"(,"method":"Server.Login","params":[{"bstr":")"
        + TestDatabase::operatorCode().toLatin1() + R"("},{"bstr":")" + password.toUtf8()
        + R"("}]})";
    QByteArray head = "POST /rpc HTTP/1.1\r\nHost: krd\r\nContent-Type: application/json\r\n";
    if (!deviceCookie.isEmpty())
        head += "X-Device-Cookie: " + deviceCookie + "\r\n";
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The password checks a server made: each wrong one is logged once.
int passwordChecks(const QString &log)
{
    return int(log.count(QStringLiteral("login refused for operator 0001")));
}

// Logins for the demo operator sent all at once, alternately to `one` and
// `other`; the answers, in order.
QList<QByteArray> loginsAtOnce(
    const TestServer &one, const TestServer &other, int count, const QString &password)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        const TestServer &server = i % 2 ? other : one;
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(server.host(), server.port());
        if (!sockets.back()->waitForConnected(5000))
            return {};
    }
    for (int i = 0; i < count; ++i) {
        sockets.at(i)->write(loginRequest(i, password.contains(u'%') ? password.arg(i) : password));
        sockets.at(i)->flush();
    }
    QList<QByteArray> answers;
    for (auto &socket : sockets) {
        QByteArray answer;
        while (!answer.contains("}}") && socket->waitForReadyRead(30000))
            answer += socket->readAll();
        answers.append(answer);
    }
    return answers;
}

} // namespace

// Wrong logins for one operator sent all at once to two servers, one with
// many workers: the database counts each before its password is checked, so
// no more are checked than lock the login.
void tst_SessionAuthenticator::burstOfWrongLoginsGetsNoMoreChecksThanThePolicy()
{
    constexpr int burst = 100;
    constexpr int lockAfter = 10;
    TestServer wide(m_database->url(), { QStringLiteral("--workers"), QStringLiteral("32") },
        TestServer::Modules::WithTestEcho);
    QVERIFY2(wide.start(), qPrintable(wide.failure()));
    const QList<QByteArray> answers
        = loginsAtOnce(*m_server, wide, burst, QStringLiteral("chute-%1"));
    QCOMPARE(answers.size(), burst);
    for (const QByteArray &answer : answers)
        QVERIFY2(
            answer.contains(QByteArray::number(int(RpcError::LoginRefused))), answer.constData());
    QCOMPARE(wide.stop(), 0);
    QCOMPARE(m_server->stop(), 0);
    const int checks = passwordChecks(m_server->stderrText()) + passwordChecks(wide.stderrText());
    qInfo("%d simultaneous wrong logins: %d passwords checked", burst, checks);
    QVERIFY2(checks >= 1 && checks <= lockAfter, qPrintable(QString::number(checks)));
}

// More right logins at once than the failures that lock: each counts until
// its check ends, and those beyond the limit wait for the others instead of
// being refused.
void tst_SessionAuthenticator::rightLoginsAtOnceAllSucceed()
{
    TestServer other(m_database->url(), {}, TestServer::Modules::WithTestEcho);
    QVERIFY2(other.start(), qPrintable(other.failure()));
    const QList<QByteArray> answers = loginsAtOnce(*m_server, other, 24, TestDatabase::password());
    QCOMPARE(answers.size(), 24);
    for (const QByteArray &answer : answers)
        QVERIFY2(
            answer.contains(R"("result")"), QByteArray(answer).replace("\r\n", " | ").constData());
    QCOMPARE(sessionCount(), 24);
}

// A lock that has ended starts the count anew: one more wrong password
// after it does not lock the operator again.
void tst_SessionAuthenticator::lockEndsWithItsCount()
{
    TestServer strict(m_database->url(),
        { QStringLiteral("--login-lock-after"), QStringLiteral("3") },
        TestServer::Modules::WithTestEcho);
    QVERIFY2(strict.start(), qPrintable(strict.failure()));
    rpc::Client c(strict.host(), strict.port());
    for (int i = 0; i < 3; ++i) {
        endWaits();
        QVERIFY_THROWS_EXCEPTION(
            RpcError, c.login(TestDatabase::operatorCode(), QStringLiteral("errada")));
    }
    QVERIFY_THROWS_EXCEPTION(
        RpcError, c.login(TestDatabase::operatorCode(), TestDatabase::password()));
    QSqlQuery end(m_database->db());
    QVERIFY(end.prepare(QStringLiteral("UPDATE LOGINFALHA SET DTLIBERACAO = ?")));
    end.addBindValue(QDateTime::currentDateTimeUtc().addSecs(-1));
    QVERIFY2(end.exec(), qPrintable(end.lastError().text()));

    QVERIFY_THROWS_EXCEPTION(
        RpcError, c.login(TestDatabase::operatorCode(), QStringLiteral("errada")));
    endWaits(); // the address still counts its failures: it waits
    QVERIFY(!c.login(TestDatabase::operatorCode(), TestDatabase::password()).isEmpty());
}

// The device-cookie scheme: guesses at the operator's password and at
// unknown operators from the operator's own address lock out every client
// but the one that logged in as that operator before.
void tst_SessionAuthenticator::knownDeviceLogsInWhileOthersGuess()
{
    rpc::Client known = client();
    known.login(TestDatabase::operatorCode(), TestDatabase::password());
    const QString cookie = known.deviceCookie();
    QVERIFY(!cookie.isEmpty());

    rpc::Client guesser = client();
    for (int i = 0; i < 40; ++i) {
        endWaits();
        const QString operatorCode
            = i % 2 ? TestDatabase::operatorCode() : QStringLiteral("X%1").arg(i);
        QVERIFY_THROWS_EXCEPTION(RpcError, guesser.login(operatorCode, QStringLiteral("chute")));
    }
    endWaits();
    QVERIFY_THROWS_EXCEPTION(
        RpcError, client().login(TestDatabase::operatorCode(), TestDatabase::password()));
    rpc::Client returning = client();
    returning.setDeviceCookie(cookie);
    QVERIFY(!returning.login(TestDatabase::operatorCode(), TestDatabase::password()).isEmpty());
    QCOMPARE(returning.deviceCookie(), cookie);
    // The table keeps its hash only.
    QSqlQuery stored(m_database->db());
    QVERIFY(stored.exec(QStringLiteral("SELECT CDCOOKIEHASH, CDOPERADOR FROM DISPOSITIVOSERV")));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), sha256(cookie));
    QCOMPARE(stored.value(1).toString(), TestDatabase::operatorCode());
}

void tst_SessionAuthenticator::purgeTakesTurnsAcrossServers()
{
    client().login(TestDatabase::operatorCode(), TestDatabase::password());
    QSqlQuery age(m_database->db());
    // Makes the session old enough to be purged, so that its survival below can only be due to the
    // skipped turn.
    QVERIFY(age.exec(QStringLiteral("UPDATE SESSAOSERV SET DTULTIMOUSO = '2000-01-01'")));
    // Another server's turn is under way: this one skips its own.
    QSqlQuery turn(m_database->db());
    // Removes any turn the running server has taken, so that the inserted one is the only one.
    QVERIFY(turn.exec(QStringLiteral("DELETE FROM TURNOSERV")));
    QVERIFY(turn.prepare(QStringLiteral("INSERT INTO TURNOSERV (CDTURNO, DSSERVIDOR, DTVALIDADE)"
                                        " VALUES ('expurgo', 'outro:1:1', ?)")));
    // Valid for another hour, far longer than the test needs.
    turn.addBindValue(QDateTime::currentDateTimeUtc().addSecs(3600));
    QVERIFY2(turn.exec(), qPrintable(turn.lastError().text()));
    QVERIFY(restartServer());
    // Waits for the message before counting: one row would also be found if the purge had not been
    // tried yet.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->stderrText().contains(QStringLiteral(
                                 "purge skipped: another server has the purge turn")),
        30000);
    QCOMPARE(sessionCount(), 1);
    // That server died under its turn: once the turn expires, this one purges.
    QVERIFY(turn.prepare(QStringLiteral("UPDATE TURNOSERV SET DTVALIDADE = ?")));
    // An end one second in the past makes the turn expired. Its row stays, still under the other
    // server's name, so the restarted server has to take it over.
    turn.addBindValue(QDateTime::currentDateTimeUtc().addSecs(-1));
    QVERIFY2(turn.exec(), qPrintable(turn.lastError().text()));
    QVERIFY(restartServer());
    // Polls for up to 30 seconds until the old session is gone.
    QTRY_COMPARE_WITH_TIMEOUT(sessionCount(), 0, 30000);
}

QTEST_GUILESS_MAIN(tst_SessionAuthenticator)
#include "tst_SessionAuthenticator.moc"
