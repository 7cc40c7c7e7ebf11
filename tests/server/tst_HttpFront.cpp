#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/RequestMemory.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/resource.h>

using rpc::RpcError;

namespace {

// Pastes method and params in as they are, so params must already be a JSON array and method must
// need no escaping. rpcCall(1, "Server.Modules") gives
// {"jsonrpc":"2.0","id":1,"method":"Server.Modules","params":[]}.
QByteArray rpcCall(int id, const QByteArray &method, const QByteArray &params = "[]")
{
    return QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(id) + R"(,"method":")"
        + method + R"(","params":)" + params + "}";
}

// Sends no Connection header: HTTP/1.1 keeps the connection open by default, which the tests of
// kept and pipelined connections build on. An empty token leaves the Authorization header out.
QByteArray httpPost(const QByteArray &body, const QString &token = QString())
{
    QByteArray head = "POST /rpc HTTP/1.1\r\nHost: krd\r\nContent-Type: application/json\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    // The length counts the bytes of the body exactly. In a pipelined stream it is what tells the
    // receiver where the next request begins.
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Reads from `socket` until `answers` complete HTTP answers are in (or the
// time is up) and returns their bodies in order, with the status in front.
QList<QPair<int, QByteArray>> readAnswers(QTcpSocket &socket, int answers, int msecs = 20000)
{
    // Bytes received but not yet taken as an answer. They are local to the call, so anything that
    // arrives beyond the wanted answers is lost to a later call on the same socket.
    QByteArray data;
    QList<QPair<int, QByteArray>> result;
    QDeadlineTimer deadline(msecs);
    while (result.size() < answers && !deadline.hasExpired()) {
        // Parse first and read only when no complete answer is buffered, since one read can bring
        // several answers at once.
        const qsizetype headEnd = data.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QByteArray head = data.left(headEnd);
            const qsizetype at = head.toLower().indexOf("content-length:");
            const qsizetype lineEnd = head.indexOf('\r', at);
            // The 15 is the length of "content-length:". The search runs on a lower-case copy of
            // the same length, so the position also fits the original. An answer without the
            // header counts as having an empty body.
            const int length = at < 0 ? 0 : head.mid(at + 15, lineEnd - at - 15).trimmed().toInt();
            if (data.size() >= headEnd + 4 + length) {
                // In "HTTP/1.1 200 OK" the status starts after the nine characters of "HTTP/1.1 ",
                // so mid(9, 3) is "200".
                result.append({ head.mid(9, 3).toInt(), data.mid(headEnd + 4, length) });
                data.remove(0, headEnd + 4 + length);
                continue;
            }
        }
        // A closed connection ends the wait only once its last bytes have been read; the caller
        // then gets fewer answers than it asked for.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // Waits in slices of 1 to 200 ms: 200 with 5000 ms left, 50 with 50 left. The lower bound
        // keeps the wait from being zero when the deadline is just passing.
        socket.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
        data += socket.readAll();
    }
    return result;
}

// The server's own count of what requests held, from the line it logs when
// it stops.
struct AccountedMemory
{
    // The -1 stands for "no such line in the log", which a counted 0 must not be confused with.
    qint64 peak = -1; // all requests at once
    qint64 largest = -1; // one request
    qint64 held = -1; // still held once every connection was closed
};

AccountedMemory accountedMemory(const QString &log)
{
    // Has to follow the server's wording to the letter. "memory held for requests: peak 900 bytes,
    // largest single request 500 bytes, 0 bytes still held" gives { 900, 500, 0 }.
    static const QRegularExpression line(
        QStringLiteral(R"(memory held for requests: peak (\d+) bytes, largest single request )"
                       R"((\d+) bytes, (\d+) bytes still held)"));
    const QRegularExpressionMatch match = line.match(log);
    if (!match.hasMatch())
        return {};
    return { match.captured(1).toLongLong(), match.captured(2).toLongLong(),
        match.captured(3).toLongLong() };
}

} // namespace

// The server's HTTP front against clients that are slow, keep connections,
// pipeline, come in bursts or send more than they should: a real krd-server
// with two workers, spoken to in raw HTTP.
class tst_HttpFront : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slowClientsDoNotStopTheServer();
    void keptConnectionsHoldNoWorker();
    void pipelinedRequestsAreAllAnswered();
    void burstBeyondTheConnectionLimitIsAnsweredOrRefused();
    void oversizedArgumentsKeepMemoryBounded();
    void largeBodiesNeedASession_data();
    void largeBodiesNeedASession();
    void manyLargeBodiesStayWithinTheBudget();
    void servesTlsOfItsOwn();

private:
    bool startServer(const QStringList &arguments);
    QString login();

    // Declared before the server, so that it is destroyed after it even without cleanup().
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestServer> m_server;
};

// Qt Test runs this before every test function. The server is not started here because its options
// differ from test to test.
void tst_HttpFront::init()
{
    m_database = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SchemaAndOperator);
    KRD_REQUIRE_DATABASE(*m_database);
}

// The server goes first, as it works on the database's URL.
void tst_HttpFront::cleanup()
{
    m_server.reset();
    m_database.reset();
}

// Puts the test's own arguments after the fixed worker count. Callers only check the bool, so the
// reason for a failure is printed here.
bool tst_HttpFront::startServer(const QStringList &arguments)
{
    m_server = std::make_unique<TestServer>(m_database->url(),
        QStringList { QStringLiteral("--workers"), QStringLiteral("2") } + arguments,
        TestServer::Modules::WithTestEcho);
    if (!m_server->start()) {
        qWarning().noquote() << m_server->failure();
        return false;
    }
    return true;
}

// Needs a started server. The client is gone on return; the caller puts the token on requests over
// connections of its own.
QString tst_HttpFront::login()
{
    rpc::Client client(m_server->host(), m_server->port());
    return client.login(TestDatabase::operatorCode(), TestDatabase::password());
}

void tst_HttpFront::slowClientsDoNotStopTheServer()
{
    // Long enough that the slow senders are still held while the client is
    // served, on any machine; the log shows they were.
    QVERIFY(startServer({ QStringLiteral("--request-timeout"), QStringLiteral("15") }));
    // Four times as many slow senders as workers, a byte every 200 ms each:
    // half of them in the head, half in the body.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(m_server->host(), m_server->port());
        QVERIFY(slow.back()->waitForConnected(30000));
        if (i % 2 == 0)
            slow.back()->write("POST /rpc HTTP/1.1\r\n");
        else
            slow.back()->write(httpPost(QByteArray(1000, ' ')).chopped(1000));
        slow.back()->flush();
    }
    QTimer drip;
    int drops = 0;
    connect(&drip, &QTimer::timeout, this, [&] {
        ++drops;
        for (auto &socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write("X");
                socket->flush();
            }
        }
    });
    drip.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(drops >= 2, 60000);

    rpc::Client client(m_server->host(), m_server->port());
    client.setTimeout(60000);
    QCOMPARE(client.hostedModules().size(), 2);
    const QString cutOff = QStringLiteral("cut off a request");
    QVERIFY2(!m_server->stderrText().contains(cutOff), qPrintable(m_server->stderrText()));

    // The deadline is for the whole request, not for each byte: every slow
    // sender is cut off with 408 although it never stopped sending.
    for (auto &socket : slow) {
        const auto answers = readAnswers(*socket, 1, 60000);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first, 408);
    }
}

void tst_HttpFront::keptConnectionsHoldNoWorker()
{
    QVERIFY(startServer({ QStringLiteral("--keep-alive"), QStringLiteral("60") }));
    std::vector<std::unique_ptr<QTcpSocket>> kept;
    for (int i = 0; i < 6; ++i) {
        kept.push_back(std::make_unique<QTcpSocket>());
        kept.back()->connectToHost(m_server->host(), m_server->port());
        QVERIFY(kept.back()->waitForConnected(30000));
        kept.back()->write(httpPost(rpcCall(i, "Server.Modules")));
        QCOMPARE(readAnswers(*kept.back(), 1).value(0).first, 200);
    }
    // Six idle kept-alive connections and two workers: a new client is served
    // (long before the kept ones would be closed).
    rpc::Client client(m_server->host(), m_server->port());
    client.setTimeout(30000);
    QCOMPARE(client.hostedModules().size(), 2);
    // And so is each kept connection, again.
    for (auto &socket : kept) {
        socket->write(httpPost(rpcCall(9, "Server.Modules")));
        QCOMPARE(readAnswers(*socket, 1).value(0).first, 200);
    }
}

void tst_HttpFront::pipelinedRequestsAreAllAnswered()
{
    QVERIFY(startServer({}));
    const QString token = login();
    QTcpSocket socket;
    socket.connectToHost(m_server->host(), m_server->port());
    QVERIFY(socket.waitForConnected(30000));
    QByteArray requests;
    for (int id = 1; id <= 5; ++id)
        requests += httpPost(
            rpcCall(id, "Test.Echo.Echo", R"([{"i4":)" + QByteArray::number(id * 11) + "}]"),
            token);
    socket.write(requests);

    const auto answers = readAnswers(socket, 5);
    QCOMPARE(answers.size(), 5);
    for (int id = 1; id <= 5; ++id) {
        QCOMPARE(answers.at(id - 1).first, 200);
        const rpc::Reply reply = rpc::JsonCodec::decodeAnswer(answers.at(id - 1).second);
        QVERIFY(!reply.error);
        QCOMPARE(reply.id.toInt(), id);
        QCOMPARE(reply.answer.value.toArray().value(0).toInt(), id * 11);
    }
}

void tst_HttpFront::burstBeyondTheConnectionLimitIsAnsweredOrRefused()
{
    constexpr int burst = 200;
    constexpr int limit = 40;
    // The long keep-alive matters to the exact counts below: a served connection keeps its place
    // for the whole test. If places became free in between, more than 40 sockets would be
    // answered.
    QVERIFY(startServer({ QStringLiteral("--max-connections"), QString::number(limit),
        QStringLiteral("--keep-alive"), QStringLiteral("60") }));
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < burst; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        // Only begins to connect; waiting here would bring the sockets in one by one instead of in
        // a burst.
        sockets.back()->connectToHost(m_server->host(), m_server->port());
    }
    int answered = 0;
    int refused = 0;
    QStringList other;
    for (int i = 0; i < burst; ++i) {
        QTcpSocket &socket = *sockets.at(i);
        if (!socket.waitForConnected(10000)) {
            other.append(QStringLiteral("%1: %2").arg(i).arg(socket.errorString()));
            continue;
        }
        socket.write(httpPost(rpcCall(i, "Server.Modules")));
        const auto answers = readAnswers(socket, 1);
        const int status = answers.value(0).first;
        if (status == 200) {
            ++answered;
        } else if (status == 503) {
            ++refused;
            // A refusal is more than a bare 503: its body is a JSON-RPC error that a client can
            // tell from others by its code.
            const rpc::Reply reply = rpc::JsonCodec::decodeAnswer(answers.first().second);
            QVERIFY(reply.error);
            QCOMPARE(reply.error->code(), int(RpcError::ServerBusy));
        } else {
            // Collected instead of failing at once, so that the message lists every socket that
            // went wrong. No answer at all ends up here as status 0.
            other.append(
                QStringLiteral("%1: status %2, %3").arg(i).arg(status).arg(socket.errorString()));
        }
    }
    QVERIFY2(other.isEmpty(), qPrintable(other.join(u'\n')));
    // With 200 sockets and a limit of 40, exactly 40 are answered and 160 refused.
    QCOMPARE(answered, limit);
    QCOMPARE(refused, burst - limit);
}

void tst_HttpFront::oversizedArgumentsKeepMemoryBounded()
{
    constexpr qint64 bodyLimit = 4 * 1024 * 1024;
    constexpr int concurrent = 15;
    QVERIFY(startServer({ QStringLiteral("--body-limit"), QString::number(bodyLimit) }));
    const QString token = login();

    const QByteArray text(bodyLimit - 200, 'x');
    const QByteArray request
        = httpPost(rpcCall(1, "Test.Echo.Echo", R"([{"bstr":")" + text + R"("}])"), token);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < concurrent; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(m_server->host(), m_server->port());
        QVERIFY(sockets.back()->waitForConnected(30000));
        sockets.back()->write(request);
    }
    // Sent side by side from this thread's event loop, so the server holds
    // them at once.
    const auto allSent = [&] {
        return std::all_of(sockets.begin(), sockets.end(),
            [](const auto &socket) { return socket->bytesToWrite() == 0; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allSent(), 60000);
    for (auto &socket : sockets) {
        const auto answers = readAnswers(*socket, 1, 60000);
        QCOMPARE(answers.size(), 1);
        const rpc::Reply reply = rpc::JsonCodec::decodeAnswer(answers.first().second);
        QVERIFY(reply.error);
        QCOMPARE(reply.error->code(), int(RpcError::InvalidParams));
        QVERIFY2(reply.error->message().contains(QStringLiteral("longer than")),
            qPrintable(reply.error->message()));
    }
    QCOMPARE(m_server->stop(), 0);

    // What the server counted it held: a request a few bodies' worth at most
    // (its body, the parsed document, the text decoded at two bytes a
    // character), and all of them at once a body each while they wait, plus
    // that much for each of the two being served.
    const auto [peak, largest, held] = accountedMemory(m_server->stderrText());
    QVERIFY2(largest > 0, qPrintable(m_server->stderrText()));
    QCOMPARE(held, 0);
    const QString figures = QStringLiteral("peak %1 MB, largest request %2 MB")
                                .arg(double(peak) / (1024 * 1024), 0, 'f', 1)
                                .arg(double(largest) / (1024 * 1024), 0, 'f', 1);
    qInfo().noquote() << "accounted request memory:" << figures;
    QVERIFY2(largest >= bodyLimit - 200, qPrintable(figures)); // the body was counted
    QVERIFY2(largest <= 5 * bodyLimit, qPrintable(figures));
    QVERIFY2(peak <= (concurrent + 2 * 4) * bodyLimit, qPrintable(figures));
}

void tst_HttpFront::largeBodiesNeedASession_data()
{
    QTest::addColumn<QString>("session"); // "none", "forged" or "valid"
    QTest::addColumn<bool>("compressed"); // deflated to a few hundred bytes
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");

    QTest::newRow("no session") << "none" << false << 413 << int(RpcError::PayloadTooLarge);
    QTest::newRow("a forged token") << "forged" << false << 401 << int(RpcError::InvalidSession);
    QTest::newRow("a valid session") << "valid" << false << 200 << 0;
    QTest::newRow("compressed, no session")
        << "none" << true << 413 << int(RpcError::PayloadTooLarge);
    QTest::newRow("compressed, a forged token")
        << "forged" << true << 401 << int(RpcError::InvalidSession);
    QTest::newRow("compressed, a valid session") << "valid" << true << 200 << 0;
}

// A body beyond a login's size is taken only with a valid session, and the
// refusals come from the head alone, before any of the body is sent; a
// compressed one is inflated beyond that size only for a valid session.
void tst_HttpFront::largeBodiesNeedASession()
{
    QFETCH(QString, session);
    QFETCH(bool, compressed);
    QFETCH(int, status);
    QFETCH(int, code);
    QVERIFY(startServer({}));
    const QString token = session == QLatin1String("valid") ? login()
        : session == QLatin1String("forged")                ? QString(64, QLatin1Char('a'))
                                                            : QString();
    const QByteArray text(200 * 1024, 'x');
    QByteArray body = rpcCall(1, "Test.Echo.Echo", R"([{"bstr":")" + text + R"("}])");
    if (compressed)
        body = qCompress(body).mid(4); // a zlib stream, as "deflate" senders mostly mean
    QByteArray request = httpPost(body, token);
    if (compressed)
        request.replace("\r\n\r\n", "\r\nContent-Encoding: deflate\r\n\r\n");
    const qsizetype headSize = request.indexOf("\r\n\r\n") + 4;

    QTcpSocket socket;
    socket.connectToHost(m_server->host(), m_server->port());
    QVERIFY(socket.waitForConnected(5000));
    // What is refused from the head alone is sent no body.
    const bool headOnly = status == 401 || (status == 413 && !compressed);
    socket.write(headOnly ? request.left(headSize) : request);
    const auto answers = readAnswers(socket, 1);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().first, status);
    const rpc::Reply reply = rpc::JsonCodec::decodeAnswer(answers.first().second);
    if (status == 200) {
        QVERIFY(!reply.error);
        QCOMPARE(reply.answer.value.toArray().value(0).toString().size(), text.size());
    } else {
        QVERIFY(reply.error);
        QCOMPARE(reply.error->code(), code);
    }
}

namespace {

// Sends one request as fast as the server takes it, a slice at a time, and
// stops sending once an answer (or the end of the connection) comes.
struct StreamingSender
{
    QTcpSocket socket;
    const QByteArray *request = nullptr;
    qsizetype sent = 0;
    QByteArray received;
    bool finished = false;

    void feed()
    {
        constexpr qsizetype slice = 256 * 1024;
        while (!finished && sent < request->size() && socket.bytesToWrite() < slice) {
            const QByteArray part = request->mid(sent, slice);
            sent += socket.write(part);
        }
    }
    int status() const { return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0; }
    bool answered() const
    {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = received.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const int length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
        return received.size() >= headEnd + 4 + length;
    }
    QByteArray body() const { return received.mid(received.indexOf("\r\n\r\n") + 4); }
};

qint64 processMemoryKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// 300 bodies of 16 MB at once, half of them without a session, to a server
// whose address space is limited to 4 GB: the memory budget (its default)
// takes what it can hold, refuses the rest with 503 and Retry-After or, without
// a session, with 413 from the head alone, and the server stays up.
void tst_HttpFront::manyLargeBodiesStayWithinTheBudget()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer's shadow memory does not fit in a 4 GB address space");
#endif
    constexpr qint64 bodyBytes = 16 * 1024 * 1024;
    constexpr int senders = 300;
    QVERIFY(startServer({}));
    rlimit limit { 4000000000, 4000000000 };
    QCOMPARE(::prlimit(pid_t(m_server->processId()), RLIMIT_AS, &limit, nullptr), 0);
    const QString token = login();

    const QByteArray text(bodyBytes - 200, 'x');
    const QByteArray body = rpcCall(1, "Test.Echo.Echo", R"([{"bstr":")" + text + R"("}])");
    const QByteArray withSession = httpPost(body, token);
    const QByteArray without = httpPost(body);

    std::vector<std::unique_ptr<StreamingSender>> all;
    for (int i = 0; i < senders; ++i) {
        auto sender = std::make_unique<StreamingSender>();
        StreamingSender *s = sender.get();
        s->request = i % 2 == 0 ? &withSession : &without;
        connect(&s->socket, &QTcpSocket::connected, this, [s] { s->feed(); });
        connect(&s->socket, &QTcpSocket::bytesWritten, this, [s] { s->feed(); });
        connect(&s->socket, &QTcpSocket::readyRead, this, [s] {
            s->received += s->socket.readAll();
            s->finished = s->finished || s->answered();
        });
        connect(&s->socket, &QTcpSocket::disconnected, this, [s] { s->finished = true; });
        connect(&s->socket, &QTcpSocket::errorOccurred, this, [s] { s->finished = true; });
        s->socket.connectToHost(m_server->host(), m_server->port());
        all.push_back(std::move(sender));
    }
    const auto allFinished = [&] {
        return std::all_of(all.begin(), all.end(), [](const auto &s) { return s->finished; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(), 240000);

    // A client that did not read its answer before the server dropped the
    // refused connection (a loaded machine is slow to read 300 sockets) is
    // accounted for by the server's log below.
    QMap<QString, int> outcomes;
    int unansweredWithSession = 0;
    for (int i = 0; i < senders; ++i) {
        const StreamingSender &s = *all.at(i);
        const bool hasSession = i % 2 == 0;
        const int status = s.answered() ? s.status() : 0;
        outcomes[QStringLiteral("%1 %2").arg(hasSession ? "session" : "none").arg(status)] += 1;
        if (status == 0) {
            unansweredWithSession += hasSession ? 1 : 0;
            continue;
        }
        if (!hasSession) {
            QCOMPARE(status, 413);
            continue;
        }
        QVERIFY2(status == 200 || status == 503, qPrintable(QString::number(status)));
        const rpc::Reply reply = rpc::JsonCodec::decodeAnswer(s.body());
        QVERIFY(reply.error);
        if (status == 503) {
            QCOMPARE(reply.error->code(), int(RpcError::ServerBusy));
            QVERIFY(s.received.left(s.received.indexOf("\r\n\r\n")).contains("Retry-After: 1"));
        } else {
            QVERIFY2(reply.error->message().contains(QStringLiteral("longer than")),
                qPrintable(reply.error->message()));
        }
    }
    QVERIFY(outcomes.value(QStringLiteral("session 200")) > 0);
    const qint64 peakKb = processMemoryKb(m_server->processId(), "VmHWM:");

    // Still up, and serving.
    QVERIFY(m_server->isRunning());
    rpc::Client client(m_server->host(), m_server->port());
    client.setBearerToken(token);
    QVERIFY(client.call(QStringLiteral("Test.Echo.Operator"))
        == rpc::Value(TestDatabase::operatorCode()));
    QCOMPARE(m_server->stop(), 0);

    const QString log = m_server->stderrText();
    // Every request without a session was refused from its head, before its
    // body was read; every one with a session that got no answer was refused
    // at the memory limit.
    QCOMPARE(int(log.count(QStringLiteral("bytes without a session from"))), senders / 2);
    QVERIFY(int(log.count(QStringLiteral("at the memory limit of")))
        >= outcomes.value(QStringLiteral("session 503")) + unansweredWithSession);
    const auto [peak, largest, held] = accountedMemory(log);
    QCOMPARE(held, 0);
    qInfo().noquote() << "300 bodies of 16 MB:" << outcomes << "; accounted peak"
                      << peak / (1024 * 1024) << "MB, largest request" << largest / (1024 * 1024)
                      << "MB, resident peak" << peakKb / 1024 << "MB";
    QVERIFY2(peak <= 1024 * 1024 * 1024, qPrintable(QString::number(peak)));
    QVERIFY2(largest <= rpc::RequestMemory::reservationFor(bodyBytes),
        qPrintable(QString::number(largest)));
}

void tst_HttpFront::servesTlsOfItsOwn()
{
    QTemporaryDir tls;
    const QString cert = tls.filePath(QStringLiteral("cert.pem"));
    const QString key = tls.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
            QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert });
    // A missing openssl program also ends here, since waiting for a process that did not start
    // returns false.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a certificate (scripts/install-deps.sh installs it)");
    QVERIFY(startServer({ QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key }));

    rpc::Client secure(m_server->host(), m_server->port());
    // No system store knows the self-signed certificate, so the client is handed the file itself.
    secure.setTls(true, cert);
    // Called for its effect on the client: the returned token is dropped, and the call below is
    // still answered as this operator.
    secure.login(TestDatabase::operatorCode(), TestDatabase::password());
    QVERIFY(secure.call(QStringLiteral("Test.Echo.Operator"))
        == rpc::Value(TestDatabase::operatorCode()));

    // The same port spoken to without TLS must give an RpcError, not an answer.
    rpc::Client plain(m_server->host(), m_server->port());
    plain.setTimeout(5000);
    QVERIFY_THROWS_EXCEPTION(RpcError, plain.hostedModules());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_HttpFront)
#include "tst_HttpFront.moc"
