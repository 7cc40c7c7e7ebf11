/*
 * Checks what the server answers to single requests, good and bad, and how it behaves with
 * parallel callers, at a signal and when it cannot start. init() starts a server and logs in,
 * leaving the token in m_token for the raw requests and the clients that need it. For a raw
 * request, call() makes the body, deflated() may pack it and send() returns status and body, which
 * refusedRequest() compares with its data row. portAlreadyServed() and badStart() start one more
 * server that has to fail, and read the reason from failure().
 */
#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/RpcClient.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <memory>

using rpc::Argument;
using rpc::RpcError;
using rpc::Value;

namespace {

// Given to the server as --body-limit and used again for the oversized bodies and the expected
// messages, so these stay in step. Being small, it keeps the oversized requests cheap.
constexpr int bodyLimit = 4096;

struct HttpAnswer
{
    // Stays 0 when no HTTP answer came, as the missing attribute converts to 0.
    int status = 0;
    QByteArray body;
};

// Sends one request and blocks in an event loop of its own until the reply is finished. Empty
// arguments leave their header out, which is how a row sends no Content-Type.
HttpAnswer send(const QByteArray &verb, const QUrl &url, const QByteArray &contentType,
    const QByteArray &body, const QString &token, const QByteArray &contentEncoding = QByteArray())
{
    QNetworkAccessManager manager;
    // The request goes straight to the server, whatever proxy is set up on the machine.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Asks for an uncompressed answer. Setting the header by hand also turns off Qt's own
    // decompression, so the body is read as it was sent.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    if (!contentEncoding.isEmpty())
        request.setRawHeader("Content-Encoding", contentEncoding);
    // Declared after the manager and so destroyed before it; the manager is the reply's parent and
    // would otherwise delete it first.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, body));
    QEventLoop loop;
    // The signal comes for failed requests as well, so the loop also ends on a 4xx status or a
    // broken connection.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

// Pastes params in unescaped, so it must be a finished JSON array. The id is always 1, as each of
// these requests is answered on its own.
QByteArray call(const char *method, const QByteArray &params = "[]")
{
    return QByteArray(R"({"jsonrpc":"2.0","id":1,"method":")") + method + R"(","params":)" + params
        + "}";
}

// A zlib stream (qCompress without its length prefix), which the server
// takes under "Content-Encoding: gzip".
QByteArray deflated(const QByteArray &data)
{
    // The prefix is the uncompressed size in four bytes, which is no part of the zlib format.
    return qCompress(data, 9).mid(4);
}

} // namespace

// A real krd-server on an ephemeral port, spoken to in raw HTTP and through
// rpc::Client from a QCoreApplication.
class tst_HttpRpcServer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row too, so each row of refusedRequest()
    // meets a freshly started server and a new token.
    void init();
    void cleanup();

    void refusedRequest_data();
    void refusedRequest();
    void concurrentCallsFromSeveralThreads();
    void stopsCleanlyOnSignal_data();
    void stopsCleanlyOnSignal();
    void portAlreadyServed();
    void badStart_data();
    void badStart();

private:
    QUrl url(const QString &path) const;

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestServer> m_server;
    // Valid only for the server that init() has just started.
    QString m_token;
};

void tst_HttpRpcServer::init()
{
    m_database = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SchemaAndOperator);
    KRD_REQUIRE_DATABASE(*m_database);
    m_server = std::make_unique<TestServer>(m_database->url(),
        QStringList { QStringLiteral("--workers"), QStringLiteral("4"),
            QStringLiteral("--body-limit"), QString::number(bodyLimit) },
        TestServer::Modules::WithTestEcho);
    // Has to succeed before the login below; when it fails, Qt Test does not run the test
    // function.
    QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
    rpc::Client client(m_server->host(), m_server->port());
    m_token = client.login(TestDatabase::operatorCode(), TestDatabase::password());
}

// The server goes before the database whose URL it was given.
void tst_HttpRpcServer::cleanup()
{
    m_server.reset();
    m_database.reset();
}

// address() is host and port together, in the form --listen takes, so path has to begin with a
// slash.
QUrl tst_HttpRpcServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://%1%2").arg(m_server->address(), path));
}

void tst_HttpRpcServer::refusedRequest_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<int>("code"); // 0: no JSON-RPC answer expected
    QTest::addColumn<QString>("message");

    const QByteArray json = "application/json";
    // A text of 4096 characters is already as long as the limit, so the JSON around it takes the
    // body over. Apart from its size the call is well formed.
    const QByteArray oversize
        = call("Test.Echo.Echo", R"([{"bstr":")" + QByteArray(bodyLimit, 'x') + R"("}])");

    // Errors in the JSON-RPC layer come with HTTP status 200 and a code in the body. The rows on
    // content type, encoding and size expect a 4xx status as well as a code.
    QTest::newRow("garbage body") << QByteArray("POST") << "/rpc" << json
                                  << QByteArray("\x01\x02garbage") << QByteArray() << 200
                                  << int(RpcError::ParseError)
                                  << "malformed JSON in the request at offset 1: illegal value";
    QTest::newRow("empty body") << QByteArray("POST") << "/rpc" << json << QByteArray()
                                << QByteArray() << 200 << int(RpcError::ParseError)
                                << "empty request";
    // An empty array is valid JSON but is taken as a batch, and a batch needs at least one
    // request.
    QTest::newRow("JSON that is not a request")
        << QByteArray("POST") << "/rpc" << json << QByteArray("[]") << QByteArray() << 200
        << int(RpcError::InvalidRequest) << "a batch holds from 1 to 100 requests";
    QTest::newRow("unknown content encoding")
        << QByteArray("POST") << "/rpc" << json << call("Server.Modules") << QByteArray("br") << 415
        << int(RpcError::WrongContentType)
        << R"(the Content-Encoding "br" is not accepted (identity, gzip or deflate))";
    // The call is wrong on purpose. An error about the argument count shows that this content type
    // was accepted and that the request got as far as the method.
    QTest::newRow("JSON-RPC content type")
        << QByteArray("POST") << "/rpc" << QByteArray("application/json-rpc")
        << call("Test.Echo.Operator", R"([{"i4":1}])") << QByteArray() << 200
        << int(RpcError::InvalidParams) << "Test.Echo.Operator: expected 0 arguments, got 1";
    QTest::newRow("wrong content type")
        << QByteArray("POST") << "/rpc" << QByteArray("text/plain") << call("Server.Modules")
        << QByteArray() << 415 << int(RpcError::WrongContentType)
        << R"(the request body must be application/json, got "text/plain")";
    QTest::newRow("form content type")
        << QByteArray("POST") << "/rpc" << QByteArray("application/x-www-form-urlencoded")
        << QByteArray("a=1") << QByteArray() << 415 << int(RpcError::WrongContentType)
        << R"(the request body must be application/json, got "application/x-www-form-urlencoded")";
    QTest::newRow("body over the limit")
        << QByteArray("POST") << "/rpc" << json << oversize << QByteArray() << 413
        << int(RpcError::PayloadTooLarge)
        << QStringLiteral("the request body is larger than the limit of %1 bytes").arg(bodyLimit);
    QTest::newRow("unknown module")
        << QByteArray("POST") << "/rpc" << json << call("KRD99999.rdmNada.Get") << QByteArray()
        << 200 << int(RpcError::MethodNotFound)
        << R"(unknown remote data module "KRD99999.rdmNada")";
    QTest::newRow("unknown method")
        << QByteArray("POST") << "/rpc" << json << call("KRD06300.rdmPesqConsProd.GetTudo")
        << QByteArray() << 200 << int(RpcError::MethodNotFound)
        << R"(KRD06300.rdmPesqConsProd has no method "GetTudo")";
    QTest::newRow("wrong argument count")
        << QByteArray("POST") << "/rpc" << json << call("Test.Echo.Operator", R"([{"i4":1}])")
        << QByteArray() << 200 << int(RpcError::InvalidParams)
        << "Test.Echo.Operator: expected 0 arguments, got 1";
    QTest::newRow("wrong argument type")
        << QByteArray("POST") << "/rpc" << json << call("Test.Echo.Fail", R"([{"i4":1}])")
        << QByteArray() << 200 << int(RpcError::InvalidParams)
        << "Test.Echo.Fail: argument 1 must be bstr, got i4";
    // The argument is SQLite's wording for a full disk. The caller gets a message for the operator
    // instead of that text.
    QTest::newRow("full disk in a method")
        << QByteArray("POST") << "/rpc" << json
        << call("Test.Echo.Fail", R"([{"bstr":"database or disk is full"}])") << QByteArray() << 200
        << int(RpcError::InternalError) << "Sem espaço no servidor de banco de dados.";
    // The 1 << 20 trailing spaces are legal JSON and shrink to about a kilobyte, so the body is
    // below the 4096 bytes as sent. Only a limit on the unpacked size can refuse it.
    QTest::newRow("compressed body that grows past the limit")
        << QByteArray("POST") << "/rpc" << json << deflated(oversize + QByteArray(1 << 20, ' '))
        << QByteArray("gzip") << 413 << int(RpcError::PayloadTooLarge)
        << QStringLiteral("the request body is larger than the limit of %1 bytes").arg(bodyLimit);
    // The counterpart to the row above: the argument error can only come from a body that was
    // unpacked and read.
    QTest::newRow("compressed call within the limit")
        << QByteArray("POST") << "/rpc" << json
        << deflated(call("Test.Echo.Operator", R"([{"i4":1}])")) << QByteArray("gzip") << 200
        << int(RpcError::InvalidParams) << "Test.Echo.Operator: expected 0 arguments, got 1";
    // With code 0 only the status is compared, so the empty message here and in the next row is
    // not used.
    QTest::newRow("GET on /rpc") << QByteArray("GET") << "/rpc" << QByteArray() << QByteArray()
                                 << QByteArray() << 405 << 0 << QString();
    QTest::newRow("POST elsewhere")
        << QByteArray("POST") << "/other" << json << call("Server.Modules") << QByteArray() << 404
        << 0 << QString();
}

// Sends the row's request with a valid token, so that a missing login is never the reason for the
// refusal.
void tst_HttpRpcServer::refusedRequest()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, encoding);
    QFETCH(int, httpStatus);
    QFETCH(int, code);
    QFETCH(QString, message);

    const HttpAnswer answer = send(verb, url(path), contentType, body, m_token, encoding);
    QCOMPARE(answer.status, httpStatus);
    if (code != 0) {
        const rpc::Reply reply = rpc::JsonCodec::decodeAnswer(answer.body);
        QVERIFY(reply.error);
        QCOMPARE(reply.error->message(), message);
        QCOMPARE(reply.error->code(), code);
    }

    // Whatever was refused, the same server must still be running and serve a new client. This
    // client does not log in, so listing the modules has to work without a token.
    rpc::Client client(m_server->host(), m_server->port());
    QCOMPARE(client.hostedModules().size(), 2);
    QVERIFY(m_server->isRunning());
}

void tst_HttpRpcServer::concurrentCallsFromSeveralThreads()
{
    constexpr int threads = 8;
    constexpr int callsPerThread = 25;
    std::atomic<int> done { 0 };
    // Shared by all threads, so it may be touched only under failuresLock until they have ended.
    QStringList failures;
    QMutex failuresLock;
    QList<QThread *> callers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference, so the threads must have ended before this function returns.
        callers.append(QThread::create([&, t] {
            // Each thread makes a client of its own and shares only the token, so the server sees
            // eight independent callers.
            rpc::Client client(m_server->host(), m_server->port());
            client.setBearerToken(m_token);
            try {
                for (int i = 0; i < callsPerThread; ++i) {
                    // Different for each call, "3/7" for call 7 of thread 3, so an answer that
                    // reached the wrong caller is noticed.
                    const QString text = QStringLiteral("%1/%2").arg(t).arg(i);
                    QList<Argument> args { { Value(text), true }, { Value(i), false } };
                    client.call(QStringLiteral("Test.Echo.WriteBack"), args);
                    const Value echoed = client.call(QStringLiteral("Test.Echo.Echo"), args);
                    // WriteBack changes the argument flagged true in place: "3/7" has become
                    // "W3/7". Echo is then sent the changed list and must return "W3/7" and 7.
                    if (args.at(0).value.toString() != QLatin1Char('W') + text
                        || !(echoed == Value(QList<Value> { args.at(0).value, Value(i) })))
                        throw RpcError(0, QStringLiteral("wrong answer to call %1").arg(text));
                    ++done;
                }
            } catch (const RpcError &e) {
                // An exception must not leave the thread function, so it is turned into text here.
                // It also ends this thread's remaining calls, and the count stays short.
                QMutexLocker lock(&failuresLock);
                failures.append(e.message());
            }
        }));
        callers.last()->start();
    }
    for (QThread *caller : callers) {
        // A thread may be deleted only once it has finished, hence the wait before the delete.
        QVERIFY(caller->wait(60000));
        delete caller;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    // 8 threads with 25 rounds each make 200, and a round counts only after both of its calls were
    // checked.
    QCOMPARE(done.load(), threads * callsPerThread);
}

void tst_HttpRpcServer::stopsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_HttpRpcServer::stopsCleanlyOnSignal()
{
    QFETCH(int, signalNumber);
    rpc::Client client(m_server->host(), m_server->port());
    client.setBearerToken(m_token);
    // A call that is answered first makes sure the signal meets a server that has already done
    // work.
    QVERIFY(
        client.call(QStringLiteral("Test.Echo.Operator")) == Value(TestDatabase::operatorCode()));

    QCOMPARE(::kill(pid_t(m_server->processId()), signalNumber), 0);
    // Exit code 0 means that the process handled the signal and ended by itself; the default
    // action of either signal would have killed it.
    QCOMPARE(m_server->waitForExit(), 0);
    QVERIFY2(m_server->stderrText().contains(QStringLiteral("krd.server: stopped")),
        qPrintable(m_server->stderrText()));
}

// The second server is told to listen on the address the first one holds. It has to give up with a
// message and exit code 1.
void tst_HttpRpcServer::portAlreadyServed()
{
    TestServer second(m_database->url(), { QStringLiteral("--listen"), m_server->address() });
    QVERIFY(!second.start());
    QVERIFY2(second.failure().contains(
                 QStringLiteral("krd-server: cannot listen on %1").arg(m_server->address())),
        qPrintable(second.failure()));
    QVERIFY2(second.failure().contains(QStringLiteral("ended with code 1")),
        qPrintable(second.failure()));
}

void tst_HttpRpcServer::badStart_data()
{
    // An empty value stands for the database made by init(), for the rows where only the arguments
    // are wrong.
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // The server must report a missing SQLite file and not create an empty one in its place.
    QTest::newRow("missing database file")
        << QStringLiteral("sqlite:/nonexistent/krd.db") << QStringList()
        << "krd-server: the database file /nonexistent/krd.db does not exist (create it with "
           "krd-db init)";
    QTest::newRow("unknown database kind") << QStringLiteral("mysql://x@y/z") << QStringList()
                                           << R"(krd-server: unknown database URL "mysql://x@y/z")";
    QTest::newRow("no workers")
        << QString() << QStringList { QStringLiteral("--workers"), QStringLiteral("0") }
        << R"(krd-server: --workers must be a whole number from 1 to 1024, got "0" (see --help))";
    QTest::newRow("listen without a port")
        << QString() << QStringList { QStringLiteral("--listen"), QStringLiteral("localhost") }
        << R"(krd-server: --listen must be HOST:PORT, got "localhost" (see --help))";
}

// Starts a server next to the good one from init(), which these rows leave alone.
void tst_HttpRpcServer::badStart()
{
    QFETCH(QString, database);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    TestServer server(database.isEmpty() ? m_database->url() : database, arguments);
    QVERIFY(!server.start());
    // Looks for the message inside failure(), which can hold more than this one line, such as the
    // exit code that portAlreadyServed() finds there.
    QVERIFY2(server.failure().contains(message), qPrintable(server.failure()));
}

QTEST_GUILESS_MAIN(tst_HttpRpcServer)
#include "tst_HttpRpcServer.moc"
