#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

using rpc::Argument;
using rpc::RpcError;
using rpc::Value;

// Lets a QVariant hold a Value, which is how addColumn and QFETCH carry the table rows.
Q_DECLARE_METATYPE(rpc::Value)

// The client as the host uses it: inside a QApplication, against a real
// krd-server on a loopback port.
class tst_RpcClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handshake();
    void valuesTravelUnchanged_data();
    void valuesTravelUnchanged();
    void writeBackReachesOnlyByRefArguments();
    void serverFaultBecomesAnException();
    void loginRefused();
    void callsNeedALogin();
    void serverDown();
    void silentServerTimesOut();
    void resentCallKeepsItsRequestId();
    void timersRunButCallsDoNotNest();

private:
    std::unique_ptr<rpc::Client> loggedInClient();

    // The server works on this database's URL, so the server must be destroyed first. Members go
    // in reverse order of declaration, which keeps that order even without cleanup().
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestServer> m_server;
};

void tst_RpcClient::init()
{
    m_database = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SchemaAndOperator);
    KRD_REQUIRE_DATABASE(*m_database);
    m_server = std::make_unique<TestServer>(
        m_database->url(), QStringList {}, TestServer::Modules::WithTestEcho);
    QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
}

void tst_RpcClient::cleanup()
{
    m_server.reset();
    m_database.reset();
}

// login() throws when it is refused, so a returned client has a session. Its token can be dropped
// here because the client itself remembers the session for later calls.
std::unique_ptr<rpc::Client> tst_RpcClient::loggedInClient()
{
    auto client = std::make_unique<rpc::Client>(m_server->host(), m_server->port());
    client->login(TestDatabase::operatorCode(), TestDatabase::password());
    return client;
}

void tst_RpcClient::handshake()
{
    rpc::Client client(m_server->host(), m_server->port());
    QCOMPARE(client.hostedModules(),
        QStringList({ QStringLiteral("KRD06300.rdmPesqConsProd"), QStringLiteral("Test.Echo") }));
}

void tst_RpcClient::valuesTravelUnchanged_data()
{
    QTest::addColumn<Value>("value");

    DataPacket services;
    services.columns = { { QStringLiteral("IDMARCADO"), DataPacket::ColumnType::String, 1 },
        { QStringLiteral("CDCHAVE"), DataPacket::ColumnType::String, 9 },
        { QStringLiteral("NMSERVICO"), DataPacket::ColumnType::String, 40 } };
    // The second row leaves its first cell null, so a missing cell has to survive next to filled
    // ones.
    services.rows
        = { { QStringLiteral("N"), QStringLiteral("000100001"), QStringLiteral("Almoço") },
              { QVariant(), QStringLiteral("000100002"), QStringLiteral("Jantar") } };

    QTest::newRow("null") << Value();
    QTest::newRow("text") << Value(QStringLiteral("Pão de queijo"));
    QTest::newRow("false") << Value(false);
    QTest::newRow("i4") << Value(-7);
    // As a day count this is 45651 plus 37/48, a fraction that ends in neither decimal nor binary,
    // so the trip must not round it enough for == to notice.
    QTest::newRow("date") << Value::fromDateTime(QDateTime(QDate(2024, 12, 25), QTime(18, 30)));
    QTest::newRow("server result with a packet")
        << Value(QList<Value> { Value(QString()), Value(services) });
}

void tst_RpcClient::valuesTravelUnchanged()
{
    QFETCH(Value, value);
    auto client = loggedInClient();
    QList<Argument> args { { value, false } };
    // Echo answers with an array of its arguments, so -7 comes back as a one-item array holding
    // -7.
    const Value echoed = client->call(QStringLiteral("Test.Echo.Echo"), args);
    QVERIFY(echoed == Value(QList<Value> { value }));
}

void tst_RpcClient::writeBackReachesOnlyByRefArguments()
{
    auto client = loggedInClient();
    // The flag marks an argument as passed by reference. call() writes into this same list, so the
    // checks read it afterwards: "17" becomes "W17", the unflagged text stays, and 5 is flagged
    // yet keeps its value.
    QList<Argument> args { { Value(QStringLiteral("17")), true },
        { Value(QStringLiteral("by value")), false }, { Value(5), true } };
    const Value result = client->call(QStringLiteral("Test.Echo.WriteBack"), args);
    QVERIFY(result == Value(QString()));
    QCOMPARE(args.at(0).value.toString(), QStringLiteral("W17"));
    QCOMPARE(args.at(1).value.toString(), QStringLiteral("by value"));
    QVERIFY(args.at(2).value == Value(5));
}

void tst_RpcClient::serverFaultBecomesAnException()
{
    // The details stay in the server's log; the caller reads the generic text
    // with the log line's correlation id, or that the database is full.
    auto client = loggedInClient();
    // Each text is handed to Fail as the fault to raise. The first must come back without its
    // table name; the second begins with "database" and takes the branch with a message of its
    // own. Both share one error code.
    for (const char *fault : { "tabela CONSPLAN corrompida", "database or disk is full" }) {
        QList<Argument> args { { Value(QString::fromLatin1(fault)), false } };
        try {
            client->call(QStringLiteral("Test.Echo.Fail"), args);
            // QFAIL leaves the test function and raises no RpcError, so the catch below cannot
            // take it for the expected failure.
            QFAIL("no exception");
        } catch (const RpcError &e) {
            QCOMPARE(e.code(), int(RpcError::InternalError));
            if (QByteArrayView(fault).startsWith("database"))
                QCOMPARE(e.message(), QStringLiteral("Sem espaço no servidor de banco de dados."));
            else
                QVERIFY2(e.message().startsWith(
                             QStringLiteral("Falha no servidor de aplicação (ocorrência "))
                        && !e.message().contains(QStringLiteral("CONSPLAN")),
                    qPrintable(e.message()));
        }
    }
    // Two faults must not spoil the client: it still gets an answer.
    QCOMPARE(client->hostedModules().size(), 2);
}

void tst_RpcClient::loginRefused()
{
    // Not loggedInClient(), which would already hold a session. The operator exists and just the
    // password is wrong; the message names both, so it does not tell which one failed.
    rpc::Client client(m_server->host(), m_server->port());
    try {
        client.login(TestDatabase::operatorCode(), QStringLiteral("errada"));
        QFAIL("no exception");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::LoginRefused));
        QCOMPARE(e.message(), QStringLiteral("Operador ou senha inválidos."));
    }
}

// The same client goes from refused to accepted, so a call made too early does no lasting harm.
// The last check shows that the server knows which operator the session belongs to.
void tst_RpcClient::callsNeedALogin()
{
    rpc::Client client(m_server->host(), m_server->port());
    try {
        client.call(QStringLiteral("Test.Echo.Echo"));
        QFAIL("no exception");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::InvalidSession));
        QCOMPARE(
            e.message(), QStringLiteral("Sessão inválida: faça login no servidor de aplicação."));
    }
    const QString token = client.login(TestDatabase::operatorCode(), TestDatabase::password());
    QCOMPARE(token.size(), 64);
    QVERIFY(
        client.call(QStringLiteral("Test.Echo.Operator")) == Value(TestDatabase::operatorCode()));
}

void tst_RpcClient::serverDown()
{
    // Read while the server still runs. Once it has stopped nothing listens on the port, so the
    // connection is refused at once instead of timing out.
    const quint16 port = m_server->port();
    QCOMPARE(m_server->stop(), 0);
    rpc::Client client(QStringLiteral("127.0.0.1"), port);
    try {
        client.hostedModules();
        QFAIL("no exception");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::TransportError));
        QCOMPARE(e.message(),
            QStringLiteral("Não foi possível contatar o servidor de aplicação em 127.0.0.1:%1 "
                           "(conexão recusada).")
                .arg(port));
    }
}

void tst_RpcClient::silentServerTimesOut()
{
    QTcpServer silent; // accepts the connection and never answers
    // Without a port argument Qt picks a free one, which serverPort() then reports.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    rpc::Client client(QStringLiteral("127.0.0.1"), silent.serverPort());
    client.setTimeout(300);
    try {
        // No login is needed, since no answer ever comes. The error code is the same as for a
        // refused connection; the text tells them apart and also names the method called.
        client.call(QStringLiteral("Test.Echo.Echo"));
        QFAIL("no exception");
    } catch (const RpcError &e) {
        QCOMPARE(e.code(), int(RpcError::TransportError));
        QCOMPARE(e.message(),
            QStringLiteral("O servidor de aplicação em 127.0.0.1:%1 não respondeu a tempo "
                           "(Test.Echo.Echo).")
                .arg(silent.serverPort()));
    }
}

// The network layer sends a request again by itself when the server closed
// the connection before any answer (a server that died under the call): the
// second request is the same call, so it carries the same request id and the
// server can tell it from a new call.
void tst_RpcClient::resentCallKeepsItsRequestId()
{
    QTcpServer dropping; // drops the first request, refuses the next one
    QVERIFY(dropping.listen(QHostAddress::LocalHost));
    QList<QByteArray> ids;
    connect(&dropping, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = dropping.nextPendingConnection();
        // One buffer per connection, shared with the lambda: a request head may arrive in pieces,
        // and each readyRead adds to it.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket, head] {
            if (head->endsWith("\r\n\r\n"))
                return; // answered already
            head->append(socket->readAll());
            const qsizetype headEnd = head->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Cutting right after the blank line leaves the mark that the first check looks for.
            // Otherwise body bytes arriving later would run the code below again and record the
            // same id twice.
            head->truncate(headEnd + 4);
            // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. Only the copy
            // used for matching is lowercased, so the id keeps its case.
            for (const QByteArray &line : head->split('\n')) {
                if (line.toLower().startsWith("x-request-id:"))
                    ids.append(line.mid(line.indexOf(':') + 1).trimmed());
            }
            // The first id means the first request: abort() closes without sending a byte, which
            // is what makes the network layer resend. The next request gets a complete 503, so the
            // call ends in an error.
            if (ids.size() == 1) {
                socket->abort();
                return;
            }
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                          "Connection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    rpc::Client client(QStringLiteral("127.0.0.1"), dropping.serverPort());
    client.setTimeout(10000);
    QVERIFY_THROWS_EXCEPTION(RpcError, client.call(QStringLiteral("Test.Echo.Echo")));
    QCOMPARE(ids.size(), 2);
    // Two empty ids would also be equal, so this has to hold before the comparison means anything.
    QVERIFY(!ids.at(0).isEmpty());
    QCOMPARE(ids.at(1), ids.at(0));
}

void tst_RpcClient::timersRunButCallsDoNotNest()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    rpc::Client slow(QStringLiteral("127.0.0.1"), silent.serverPort());
    slow.setTimeout(60000); // the call ends when the silent server goes away
    auto other = loggedInClient();

    int ticks = 0;
    QString nested;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        if (!nested.isEmpty()) {
            // Seen enough while the call waited: the server drops its
            // connections and refuses new ones, which ends the call.
            if (ticks >= 2)
                silent.close();
            return;
        }
        try {
            other->hostedModules();
            nested = QStringLiteral("the nested call went through");
        } catch (const RpcError &e) {
            nested = QStringLiteral("%1 %2").arg(e.code()).arg(e.message());
        }
    });
    timer.start();
    QVERIFY_THROWS_EXCEPTION(RpcError, slow.call(QStringLiteral("Test.Echo.Echo")));
    timer.stop();

    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    QCOMPARE(nested,
        QStringLiteral("%1 Não é possível chamar Server.Modules enquanto outra chamada remota "
                       "aguarda a resposta.")
            .arg(int(RpcError::CallInProgress)));
    QCOMPARE(other->hostedModules().size(), 2); // and once nothing waits, it may call again
}

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_RpcClient)
#include "tst_RpcClient.moc"
