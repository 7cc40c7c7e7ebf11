#include "TestSession.h"
#include "db/DemoLoader.h"
#include "platform/rpc/RpcError.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/DemoDatabase.h"
#include "tests/common/TestServer.h"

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
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    QString all() const { return s_lines.join(u'\n'); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_lines.append(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A loopback port where nothing listens.
int downPort()
{
    QTcpServer probe;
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
    void callWithoutOpeningGoesToLastHostAndPort_data();
    void callWithoutOpeningGoesToLastHostAndPort();
    void onlyOwnVariablesAreWrittenBack();
    void argumentsKeepTheirWireTypes();
    void closeEndsTheSession();

private:
    TNetConnection *newConnection(const QString &serverName);

    QTemporaryDir m_dir;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<QObject> form;
    int beforeConnectCalls = 0;
    QList<QObject *> beforeConnectSenders;
};

void tst_TNetConnection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString url = DemoDatabase::copyTo(m_dir.filePath(QStringLiteral("server.db")));
    m_server
        = std::make_unique<TestServer>(url, QStringList { QStringLiteral("--with-test-module") });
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
    session->serverHost = m_server->host();
    session->serverPort = m_server->port();
    form = std::make_unique<QObject>();
    beforeConnectCalls = 0;
    beforeConnectSenders.clear();
}

void tst_TNetConnection::cleanup()
{
    form.reset();
    session.reset();
}

// As the screen configures its connection: nothing stored but the module's
// name; host and port are set by the before-connect handler.
TNetConnection *tst_TNetConnection::newConnection(const QString &serverName)
{
    auto *net = new TNetConnection(form.get());
    net->SetServerName(serverName);
    net->SetThrowException(false);
    net->BeforeConnect = [this](QObject *sender) {
        ++beforeConnectCalls;
        beforeConnectSenders.append(sender);
        auto *connection = static_cast<TNetConnection *>(sender);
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
    QCOMPARE(echo->AppServer().Call(QStringLiteral("Operator")).toString(),
        QString::fromLatin1(DemoLoader::operatorAll));
}

void tst_TNetConnection::failedAttemptLeavesItClosed_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QString>("message"); // a regular expression

    QTest::newRow("module not hosted")
        << "KRD99999.rdmNada" << demoPassword << false
        << "^Servidor de aplicação em 127\\.0\\.0\\.1:\\d+ não hospeda KRD99999\\.rdmNada\\.$";
    QTest::newRow("wrong password")
        << moduleName << "errada" << false << "Operador ou senha inválidos\\.";
    QTest::newRow("server down") << moduleName << demoPassword << true
                                 << "cannot reach the application server at 127\\.0\\.0\\.1:\\d+";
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
    LogCapture log;
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^connection to .* failed: ")));
    net->Open();
    QVERIFY(!net->Connected());
    QCOMPARE(beforeConnectCalls, 2);
    QVERIFY2(log.all().contains(raised), qPrintable(log.all()));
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
    QCOMPARE(net->Port(), session->serverPort);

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

void tst_TNetConnection::callWithoutOpeningGoesToLastHostAndPort_data()
{
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<int>("code");

    QTest::newRow("server down fails the call") << true << int(rpc::RpcError::TransportError);
    QTest::newRow("server refuses a call without login")
        << false << int(rpc::RpcError::InvalidSession);
}

void tst_TNetConnection::callWithoutOpeningGoesToLastHostAndPort()
{
    QFETCH(bool, serverDown);
    QFETCH(int, code);
    TNetConnection *net = newConnection(moduleName);
    net->SetHost(m_server->host());
    net->SetPort(serverDown ? downPort() : m_server->port());
    try {
        net->AppServer().Call(QStringLiteral("GetGrupFili"));
        QFAIL("the call must raise");
    } catch (const rpc::RpcError &e) {
        QCOMPARE(e.code(), code);
    }
    QCOMPARE(beforeConnectCalls, 0);
    QVERIFY(!net->Connected());
}

void tst_TNetConnection::onlyOwnVariablesAreWrittenBack()
{
    TNetConnection *net = newConnection(echoModule);
    net->Open();
    QVERIFY(net->Connected());

    QString serviceSelection = QStringLiteral("_0001001_");
    QString listNumber = QStringLiteral("12");
    const QString productSelection = QStringLiteral("T");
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
    const rpc::Value echoed = net->AppServer().Call(QStringLiteral("Echo"),
        { "T", QStringLiteral("P"), day, true, qint32(0), TArg::RefCopy(QStringLiteral("_1_")) });

    const QList<rpc::Value> expected { rpc::Value(QStringLiteral("T")),
        rpc::Value(QStringLiteral("P")), rpc::Value::fromDate(day), rpc::Value(true),
        rpc::Value(qint32(0)), rpc::Value(QStringLiteral("_1_")) };
    QCOMPARE(echoed.type(), rpc::Value::Type::Array);
    QCOMPARE(echoed.toArray().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(echoed.toArray().at(i).type(), expected.at(i).type());
        QVERIFY(echoed.toArray().at(i) == expected.at(i));
    }
}

void tst_TNetConnection::closeEndsTheSession()
{
    TNetConnection *net = newConnection(echoModule);
    net->Open();
    QVERIFY(net->Connected());
    net->Close();
    QVERIFY(!net->Connected());
    net->Close();
    QVERIFY(!net->Connected());
    try {
        net->AppServer().Call(QStringLiteral("Operator"));
        QFAIL("a closed connection's session must be gone");
    } catch (const rpc::RpcError &e) {
        QCOMPARE(e.code(), int(rpc::RpcError::InvalidSession));
    }

    net->SetConnected(true);
    QVERIFY(net->Connected());
    QCOMPARE(net->AppServer().Call(QStringLiteral("Operator")).toString(),
        QString::fromLatin1(DemoLoader::operatorAll));
    net->SetConnected(false);
    QVERIFY(!net->Connected());
}

QTEST_GUILESS_MAIN(tst_TNetConnection)
#include "tst_TNetConnection.moc"
