#include "db/DemoLoader.h"
#include "platform/rpc/RpcError.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"
#include "tests/common/TestSession.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString moduleName = QStringLiteral("KRD06300.rdmPesqConsProd");
const QString echoModule = QStringLiteral("Test.Echo");
const QString demoPassword = QStringLiteral("supervisor");

// Every log line written while it lives, passed on to the previous handler.
class LogCapture
{
public:
    LogCapture()
    {
        // The lines are static and outlive a capture, so they are cleared to keep an earlier
        // test's log out of this one.
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    QString all() const { return s_lines.join(u'\n'); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_lines.append(text);
        // Passing the line on keeps Qt Test's own handler in play, so ignoreMessage() still
        // matches warnings while a capture is alive.
        if (s_previous)
            s_previous(type, context, text);
    }
    // Static because a Qt message handler is a plain function without an object. One capture may
    // live at a time: a second one would store handle() as its own previous handler and call
    // itself without end.
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A loopback port where nothing listens.
int downPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe closes on return, after which a
    // connection to that port is refused, and serverAt() can later listen on it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class tst_TNetConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithHandshakeAndLogin();
    void failedAttemptLeavesItClosed_data();
    void failedAttemptLeavesItClosed();
    void beforeConnectSetsHostAndPortAtEveryAttempt();
    void callWithoutSessionConnectsFirst_data();
    void callWithoutSessionConnectsFirst();
    void callAfterFailedOpenSucceedsOnceTheServerIsUp();
    void refusedSessionIsLoggedInAgainOnce();
    void wrongPasswordFailsTheCallWithoutRetrying();
    void onlyOwnVariablesAreWrittenBack();
    void argumentsKeepTheirWireTypes();
    void closeEndsTheSession();

private:
    TNetConnection *newConnection(const QString &serverName);
    std::unique_ptr<TestServer> serverAt(int port);
    void deleteSessions();
    int sessionCount();

    QTemporaryDir m_dir;
    // Also given to the servers made by serverAt(), so deleting session rows in this database
    // affects them too.
    QString m_databaseUrl;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<TestSession> session;
    // Parent of each connection made by newConnection(); resetting it closes off their lifetime.
    std::unique_ptr<QObject> form;
    int beforeConnectCalls = 0;
    QList<QObject *> beforeConnectSenders;
};

void tst_TNetConnection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_databaseUrl = TestDatabase::copySharedDemo(m_dir.filePath(QStringLiteral("server.db")));
    m_server = std::make_unique<TestServer>(
        m_databaseUrl, QStringList {}, TestServer::Modules::WithTestEcho);
    // Shows the server's own failure text, since the tests that use this server depend on it.
    QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
}

void tst_TNetConnection::cleanupTestCase()
{
    m_server.reset();
}

void tst_TNetConnection::init()
{
    session = std::make_unique<TestSession>();
    session->operatorCode = QString::fromLatin1(DemoLoader::operatorAll);
    session->password = demoPassword;
    // The handler set in newConnection() picks this address up at the next attempt, so a test may
    // change it between two attempts.
    session->serverHost = m_server->host();
    session->serverPort = m_server->port();
    form = std::make_unique<QObject>();
    beforeConnectCalls = 0;
    beforeConnectSenders.clear();
}

void tst_TNetConnection::cleanup()
{
    // Connections are destroyed with the form while the session they were configured from still
    // exists.
    form.reset();
    session.reset();
}

// As the screen configures its connection: nothing stored but the module's
// name; host and port are set by the before-connect handler.
TNetConnection *tst_TNetConnection::newConnection(const QString &serverName)
{
    auto *net = new TNetConnection(form.get());
    net->SetServerName(serverName);
    // With this off, a failed Open() logs a warning and returns; the failure test switches it on
    // to see the exception.
    net->SetThrowException(false);
    net->BeforeConnect = [this](QObject *sender) {
        ++beforeConnectCalls;
        beforeConnectSenders.append(sender);
        auto *connection = static_cast<TNetConnection *>(sender);
        // Read anew at each attempt, which overwrites any host or port set on the connection
        // before.
        connection->SetHost(WebURL());
        connection->SetPort(WebPort());
    };
    return net;
}

void tst_TNetConnection::opensWithHandshakeAndLogin()
{
    TNetConnection *net = newConnection(moduleName);
    net->Open();
    QVERIFY(net->Connected());

    TNetConnection *echo = newConnection(echoModule);
    echo->SetConnected(true);
    QVERIFY(echo->Connected());
    // Asks the server which operator it sees, which proves that the login took effect and not just
    // that a socket was opened.
    QCOMPARE(echo->AppServer().Call(QStringLiteral("Operator")).toString(),
        QString::fromLatin1(DemoLoader::operatorAll));
}

void tst_TNetConnection::failedAttemptLeavesItClosed_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QString>("message"); // a regular expression

    // The port is matched by \d+ because it is not known before the run.
    QTest::newRow("module not hosted")
        << "KRD99999.rdmNada" << demoPassword << false
        << "^Servidor de aplicação em 127\\.0\\.0\\.1:\\d+ não hospeda KRD99999\\.rdmNada\\.$";
    QTest::newRow("wrong password")
        << moduleName << "errada" << false << "Operador ou senha inválidos\\.";
    QTest::newRow("server down") << moduleName << demoPassword << true
                                 << "^Não foi possível contatar o servidor de aplicação em "
                                    "127\\.0\\.0\\.1:\\d+ \\(conexão recusada\\)\\.$";
}

void tst_TNetConnection::failedAttemptLeavesItClosed()
{
    QFETCH(QString, serverName);
    QFETCH(QString, password);
    QFETCH(bool, serverDown);
    QFETCH(QString, message);
    session->password = password;
    if (serverDown)
        session->serverPort = downPort();
    const QRegularExpression expected(message);

    TNetConnection *net = newConnection(serverName);
    // The same failure is provoked twice: first raised as an exception, then logged. The text kept
    // in raised is what the log must contain.
    net->SetThrowException(true);
    QString raised;
    try {
        net->Open();
        QFAIL("the attempt must raise with ThrowException True");
    } catch (const std::exception &e) {
        raised = QString::fromUtf8(e.what());
    }
    QVERIFY2(expected.match(raised).hasMatch(), qPrintable(raised));
    QVERIFY(!net->Connected());

    net->SetThrowException(false);
    // Created after the first attempt, so the captured lines belong to the second one.
    LogCapture log;
    // Has to be set before Open(). Qt Test also fails the test if the announced warning never
    // arrives.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^connection to .* failed: ")));
    net->Open();
    QVERIFY(!net->Connected());
    // One handler call for each Open(), whether the failure is raised or logged.
    QCOMPARE(beforeConnectCalls, 2);
    QVERIFY2(log.all().contains(raised), qPrintable(log.all()));
    // The log may name the address and the reason, but not the password used for the attempt.
    QVERIFY(!log.all().contains(password));
}

void tst_TNetConnection::beforeConnectSetsHostAndPortAtEveryAttempt()
{
    TNetConnection *net = newConnection(moduleName);
    QCOMPARE(net->Host(), QString());
    QCOMPARE(net->Port(), 0);

    session->serverPort = downPort();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed")));
    net->Open();
    QVERIFY(!net->Connected());
    // The port set by the handler stays on the connection after the failed attempt.
    QCOMPARE(net->Port(), session->serverPort);

    // Changing the session is enough to make the next Open() succeed; the connection itself is not
    // touched.
    session->serverPort = m_server->port();
    net->Open();
    QVERIFY(net->Connected());
    QCOMPARE(net->Host(), m_server->host());
    QCOMPARE(net->Port(), int(m_server->port()));
    QCOMPARE(beforeConnectCalls, 2);
    QCOMPARE(beforeConnectSenders, (QList<QObject *> { net, net }));

    net->Open(); // already connected: no new attempt
    QCOMPARE(beforeConnectCalls, 2);
}

void tst_TNetConnection::callWithoutSessionConnectsFirst_data()
{
    QTest::addColumn<bool>("serverDown");

    QTest::newRow("server up") << false;
    QTest::newRow("server down") << true;
}

// The connection was never opened, and a stale address was set by hand: the
// call makes a connection attempt, whose handler sets the session's address.
void tst_TNetConnection::callWithoutSessionConnectsFirst()
{
    QFETCH(bool, serverDown);
    if (serverDown)
        session->serverPort = downPort();
    TNetConnection *net = newConnection(echoModule);
    net->SetHost(QStringLiteral("127.0.0.1"));
    net->SetPort(downPort());

    QString raised;
    // ThrowException is off, so the attempt logs its warning, but a call has a result to deliver
    // and raises the error all the same.
    if (serverDown)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed")));
    try {
        QCOMPARE(net->AppServer().Call(QStringLiteral("Operator")).toString(),
            QString::fromLatin1(DemoLoader::operatorAll));
    } catch (const rpc::RpcError &e) {
        QCOMPARE(e.code(), int(rpc::RpcError::TransportError));
        raised = e.message();
    }
    // A single attempt, even when it fails: the call does not try again.
    QCOMPARE(beforeConnectCalls, 1);
    QCOMPARE(net->Connected(), !serverDown);
    // The message must name the session's port rather than the one set by hand, which shows that
    // the handler ran before the attempt. With the server up nothing is raised and the text stays
    // empty.
    QCOMPARE(raised,
        serverDown ? QStringLiteral("Não foi possível contatar o servidor de aplicação em "
                                    "127.0.0.1:%1 (conexão recusada).")
                         .arg(session->serverPort)
                   : QString());
}

// The form opened while the server was down; once a server runs at that
// address, the next call connects and goes through.
void tst_TNetConnection::callAfterFailedOpenSucceedsOnceTheServerIsUp()
{
    session->serverPort = downPort();
    TNetConnection *net = newConnection(echoModule);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed")));
    net->Open();
    QVERIFY(!net->Connected());

    // Listens on the very port that was refused a moment ago, so the address in the session stays
    // right.
    const std::unique_ptr<TestServer> server = serverAt(session->serverPort);
    QVERIFY2(server->isRunning(), qPrintable(server->failure()));
    QCOMPARE(net->AppServer().Call(QStringLiteral("Operator")).toString(),
        QString::fromLatin1(DemoLoader::operatorAll));
    QVERIFY(net->Connected());
    // One attempt from the failed Open() and one made by the call itself.
    QCOMPARE(beforeConnectCalls, 2);
}

// The server forgot the session (purged, or a restart with the rows gone): the
// call logs in again once and is repeated.
void tst_TNetConnection::refusedSessionIsLoggedInAgainOnce()
{
    // Uses its own server, as it has to be stopped and started again while the shared one keeps
    // running for other tests.
    session->serverPort = downPort();
    std::unique_ptr<TestServer> server = serverAt(session->serverPort);
    QVERIFY2(server->isRunning(), qPrintable(server->failure()));
    TNetConnection *net = newConnection(echoModule);
    net->Open();
    QVERIFY(net->Connected());

    // The port must be free before the restart: serverAt() starts the new server before the
    // assignment destroys the old one.
    QCOMPARE(server->stop(), 0);
    deleteSessions();
    // A QVERIFY that fails in deleteSessions() leaves that function alone, so the test has to stop
    // here by itself.
    if (QTest::currentTestFailed())
        return;
    server = serverAt(session->serverPort);
    QVERIFY2(server->isRunning(), qPrintable(server->failure()));

    LogCapture log;
    // Going from "12" to "W12" shows that the repeated call wrote back once; a second write on top
    // of the first would give "WW12".
    QString writtenBack = QStringLiteral("12");
    QCOMPARE(
        net->AppServer().Call(QStringLiteral("WriteBack"), { TArg::Ref(&writtenBack) }).toString(),
        QString());
    QCOMPARE(writtenBack, QStringLiteral("W12"));
    QVERIFY(net->Connected());
    // The first Open() and the new login; the repeated call adds no further attempt.
    QCOMPARE(beforeConnectCalls, 2);
    QCOMPARE(log.all().count(QStringLiteral("logging in again")), 1);
    QVERIFY(!log.all().contains(demoPassword));
}

void tst_TNetConnection::wrongPasswordFailsTheCallWithoutRetrying()
{
    session->password = QStringLiteral("errada");
    TNetConnection *net = newConnection(echoModule);
    LogCapture log;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed")));
    try {
        net->AppServer().Call(QStringLiteral("Operator"));
        QFAIL("the call must raise the login error");
    } catch (const rpc::RpcError &e) {
        // A refused login has its own code, apart from the TransportError of a server that cannot
        // be reached.
        QCOMPARE(e.code(), int(rpc::RpcError::LoginRefused));
        QCOMPARE(e.message(), QStringLiteral("Operador ou senha inválidos."));
    }
    QVERIFY(!net->Connected());
    // A wrong password is not tried a second time, unlike a session the server has forgotten.
    QCOMPARE(beforeConnectCalls, 1);
    QVERIFY(!log.all().contains(session->password));
}

// A second server on the shared database, listening at a port the test chose.
std::unique_ptr<TestServer> tst_TNetConnection::serverAt(int port)
{
    auto server = std::make_unique<TestServer>(m_databaseUrl,
        QStringList { QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port) },
        TestServer::Modules::WithTestEcho);
    // The result is not returned to the caller, which checks isRunning() and failure() on the
    // server instead.
    server->start();
    return server;
}

// Forgets every server session, as a purge of idle sessions does.
void tst_TNetConnection::deleteSessions()
{
    const QString name = QStringLiteral("sessions");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("server.db")));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        QVERIFY2(query.exec(QStringLiteral("DELETE FROM SESSAOSERV")),
            qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
}

int tst_TNetConnection::sessionCount()
{
    const QString name = QStringLiteral("session count");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("server.db")));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM SESSAOSERV"))
            && query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

void tst_TNetConnection::onlyOwnVariablesAreWrittenBack()
{
    TNetConnection *net = newConnection(echoModule);
    net->Open();
    QVERIFY(net->Connected());

    QString serviceSelection = QStringLiteral("_0001001_");
    QString listNumber = QStringLiteral("12");
    const QString productSelection = QStringLiteral("T");
    // WriteBack puts a W before the text of its arguments, but only those passed with Ref() reach
    // a variable of the caller. The first and fourth arguments change, while the RefCopy() and the
    // plain text between them must not shift the positions.
    const rpc::Value result = net->AppServer().Call(QStringLiteral("WriteBack"),
        { TArg::Ref(&serviceSelection), TArg::RefCopy(productSelection), "plain",
            TArg::Ref(&listNumber) });

    QCOMPARE(result.toString(), QString());
    QCOMPARE(serviceSelection, QStringLiteral("W_0001001_"));
    QCOMPARE(listNumber, QStringLiteral("W12"));
    QCOMPARE(productSelection, QStringLiteral("T"));
}

void tst_TNetConnection::argumentsKeepTheirWireTypes()
{
    TNetConnection *net = newConnection(echoModule);
    net->Open();
    const QDate day(2026, 3, 2);
    // Echo returns its arguments as an array, in order. A RefCopy() argument must arrive as an
    // ordinary string, and true and 0 must not be turned into each other's type.
    const rpc::Value echoed = net->AppServer().Call(QStringLiteral("Echo"),
        { "T", QStringLiteral("P"), day, true, qint32(0), TArg::RefCopy(QStringLiteral("_1_")) });

    const QList<rpc::Value> expected { rpc::Value(QStringLiteral("T")),
        rpc::Value(QStringLiteral("P")), rpc::Value::fromDate(day), rpc::Value(true),
        rpc::Value(qint32(0)), rpc::Value(QStringLiteral("_1_")) };
    QCOMPARE(echoed.type(), rpc::Value::Type::Array);
    // Comparing the sizes first keeps at(i) in range in the loop below.
    QCOMPARE(echoed.toArray().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The type is checked apart from the value, so that a mismatch is reported as a type and
        // not just as unequal values.
        QCOMPARE(echoed.toArray().at(i).type(), expected.at(i).type());
        QVERIFY(echoed.toArray().at(i) == expected.at(i));
    }
}

void tst_TNetConnection::closeEndsTheSession()
{
    const int sessionsBefore = sessionCount();
    TNetConnection *net = newConnection(echoModule);
    net->Open();
    QVERIFY(net->Connected());
    QCOMPARE(sessionCount(), sessionsBefore + 1);
    net->Close();
    QVERIFY(!net->Connected());
    QCOMPARE(sessionCount(), sessionsBefore); // logged out on the server, not only forgotten
    net->Close();
    QVERIFY(!net->Connected());
    QCOMPARE(beforeConnectCalls, 1);

    // A call on the closed connection opens it again.
    QCOMPARE(net->AppServer().Call(QStringLiteral("Operator")).toString(),
        QString::fromLatin1(DemoLoader::operatorAll));
    QVERIFY(net->Connected());
    QCOMPARE(beforeConnectCalls, 2);
    net->Close();

    net->SetConnected(true);
    QVERIFY(net->Connected());
    QCOMPARE(net->AppServer().Call(QStringLiteral("Operator")).toString(),
        QString::fromLatin1(DemoLoader::operatorAll));
    net->SetConnected(false);
    QVERIFY(!net->Connected());
}

QTEST_GUILESS_MAIN(tst_TNetConnection)
#include "tst_TNetConnection.moc"
