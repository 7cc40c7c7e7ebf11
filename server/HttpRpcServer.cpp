#include "server/HttpRpcServer.h"

#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/RpcError.h"
#include "server/BodyDecoder.h"
#include "server/HttpFront.h"
#include "server/ServerLog.h"
#include "server/WorkerDatabase.h"
#include "server/WorkerPool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

using rpc::RpcError;

namespace {

const QByteArray jsonType = "application/json";

// Bodies up to this size are kept to make a call again after a lost
// database connection.
constexpr qsizetype retryBodyLimit = 1024 * 1024;

bool isJsonContentType(const QByteArray &header)
{
    // Parameters are cut off, so "application/json; charset=utf-8" passes. A missing header splits
    // into one empty part, which keeps first() valid and fails the comparison.
    const QByteArray type = header.split(';').first().trimmed().toLower();
    return type == "application/json" || type == "application/json-rpc";
}

int rpcCodeOf(int httpStatus)
{
    switch (httpStatus) {
    case 401:
        return RpcError::InvalidSession;
    case 413:
        return RpcError::PayloadTooLarge;
    case 415:
        return RpcError::WrongContentType;
    case 503:
        return RpcError::ServerBusy;
    default:
        return RpcError::InvalidRequest;
    }
}

// The id is null because these errors arise outside the dispatcher, where no call id has been
// read.
HttpResponse rpcError(int httpStatus, int code, const QString &message)
{
    HttpResponse response;
    response.status = httpStatus;
    response.contentType = jsonType;
    response.body = rpc::JsonCodec::encodeError(QJsonValue(QJsonValue::Null), code, message);
    return response;
}

HttpResponse plainText(int status, const QByteArray &text)
{
    HttpResponse response;
    response.status = status;
    response.contentType = "text/plain";
    response.body = text;
    return response;
}

// Inflating may give up to about a thousand times the bytes sent: before it
// the request reserves that much too, within the body limit.
bool reserveForInflating(rpc::RequestMemory &memory, qint64 sent, qint64 bodyLimit)
{
    const qint64 inflated = qMin(bodyLimit, sent * 1032);
    return memory.reserve(sent + rpc::RequestMemory::reservationFor(inflated));
}

[[noreturn]] void failTls(const QString &what, const QString &path)
{
    throw std::runtime_error(
        QStringLiteral("cannot read the TLS %1 %2").arg(what, path).toStdString());
}

// Two empty paths give a null configuration, which HttpFront::listen() takes as plain HTTP. One
// path without the other throws, so a half-configured server does not start unencrypted.
QSslConfiguration tlsConfiguration(const QString &certificatePath, const QString &keyPath)
{
    if (certificatePath.isEmpty() && keyPath.isEmpty())
        return QSslConfiguration();
    if (certificatePath.isEmpty() || keyPath.isEmpty())
        throw std::runtime_error("--tls-cert and --tls-key go together");
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificatePath);
    if (chain.isEmpty())
        failTls(QStringLiteral("certificate"), certificatePath);
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        failTls(QStringLiteral("key"), keyPath);
    const QByteArray pem = keyFile.readAll();
    // QSslKey has to be told the algorithm beforehand and is null when it does not match, so RSA
    // is tried first and then EC.
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    if (key.isNull())
        failTls(QStringLiteral("key"), keyPath);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return tls;
}

} // namespace

struct HttpRpcServer::Private
{
    Private(
        const rpc::Dispatcher &dispatcher, const DatabaseUrl &database, const Settings &settings)
        : dispatcher(dispatcher)
        , database(database)
        , settings(settings)
        , memory(settings.memoryBudget)
    { }

    void handle(HttpConnection *connection, HttpRequest &&request);
    void checkSession(quint64 connection, const QString &token);
    void serveCall(quint64 connection, const QString &peer, HttpRequest request);
    QString peerOf(const HttpConnection &connection, const HttpRequest &request) const;

    const rpc::Dispatcher &dispatcher;
    const DatabaseUrl database;
    const Settings settings;
    rpc::MemoryAccount memory;
    QThread ioThread;
    HttpFront *front = nullptr; // lives on ioThread
    std::unique_ptr<WorkerPool> pool;
    // Session checks of large bodies, apart from the calls, so that they
    // never wait behind a plan.
    std::unique_ptr<WorkerPool> sessionChecks;
    std::mutex mutex;
    std::condition_variable wake;
    // Set together with stopped, under the mutex. serve() waits for this one; stopped makes a
    // second stop() return at once.
    bool stopRequested = false;
    bool stopped = false;
};

QString HttpRpcServer::Private::peerOf(
    const HttpConnection &connection, const HttpRequest &request) const
{
    const QHostAddress direct = connection.peerAddress();
    // The header is believed only when the direct peer is a listed proxy. Its last entry is used,
    // as earlier ones may be what the client sent itself: "a, b" gives b. If that is no address,
    // the direct address and port are reported.
    if (settings.trustedProxies.contains(direct)) {
        // The proxy appends the address it took the request from.
        const QByteArray forwarded = request.header("x-forwarded-for").split(',').last().trimmed();
        const QHostAddress client(QString::fromLatin1(forwarded));
        if (!client.isNull())
            return client.toString();
    }
    return QStringLiteral("%1:%2").arg(direct.toString()).arg(connection.peerPort());
}

void HttpRpcServer::Private::handle(HttpConnection *connection, HttpRequest &&request)
{
    if (request.path() != "/rpc") {
        connection->respond(plainText(404, "Only /rpc is served here.\n"));
        return;
    }
    if (request.method != "POST") {
        HttpResponse response = plainText(405, "Only POST is served at /rpc.\n");
        response.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
        connection->respond(response);
        return;
    }
    const QString peer = peerOf(*connection, request);
    const QByteArray type = request.header("content-type");
    if (!isJsonContentType(type)) {
        const QString given = QString::fromLatin1(type.left(80));
        qCInfo(lcServer).noquote()
            << "refused a request of type" << (given.isEmpty() ? QStringLiteral("(none)") : given)
            << "from" << peer;
        connection->respond(rpcError(415, RpcError::WrongContentType,
            QStringLiteral("the request body must be application/json, got %1")
                .arg(given.isEmpty() ? QStringLiteral("no Content-Type")
                                     : QStringLiteral("\"%1\"").arg(given))));
        return;
    }
    const quint64 id = connection->id();
    pool->post([this, id, peer, request = std::move(request)]() mutable {
        serveCall(id, peer, std::move(request));
    });
}

void HttpRpcServer::Private::checkSession(quint64 connection, const QString &token)
{
    sessionChecks->post([this, connection, token] {
        HttpConnection::Session session = HttpConnection::Session::Unknown;
        try {
            rpc::CallContext context;
            context.bearerToken = token;
            context.database = WorkerDatabase::connection(database, settings.databaseWaitMs);
            session = dispatcher.sessionOperator(context).isEmpty()
                ? HttpConnection::Session::Invalid
                : HttpConnection::Session::Valid;
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << "cannot check a session:" << e.what();
            WorkerDatabase::drop();
        }
        front->sessionCheckedLater(connection, session);
    });
}

void HttpRpcServer::Private::serveCall(quint64 connection, const QString &peer, HttpRequest request)
{
    const std::shared_ptr<rpc::RequestMemory> memory
        = request.bodyMemory ? request.bodyMemory->request() : nullptr;
    const QByteArray encoding = request.header("content-encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    if (!plain && memory
        && !reserveForInflating(*memory, request.body.size(), settings.bodyLimit)) {
        qCInfo(lcServer).noquote() << "refused a compressed body from" << peer
                                   << "at the memory limit of" << this->memory.limit() << "bytes";
        HttpResponse busy = rpcError(503, RpcError::ServerBusy,
            QStringLiteral("the application server is at its memory limit for requests; "
                           "try again"));
        busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        front->respondLater(connection, std::move(busy));
        return;
    }
    const qint64 decodedLimit = request.sessionChecked
        ? settings.bodyLimit
        : qMin(settings.bodyLimit, HttpConnection::Limits().sessionlessBodyBytes);
    BodyDecoder::Result decoded
        = BodyDecoder::decode(encoding, std::move(request.body), decodedLimit);
    request.body = QByteArray();
    if (!plain)
        request.bodyMemory->set(0); // the sent body is gone
    rpc::MemoryCharge decodedMemory(plain ? nullptr : memory, decoded.body.capacity());
    if (decoded.status != 0) {
        qCInfo(lcServer).noquote() << "refused a request body from" << peer << ":" << decoded.error;
        front->respondLater(
            connection, rpcError(decoded.status, rpcCodeOf(decoded.status), decoded.error));
        return;
    }

    QByteArray answer;
    // A connection lost under the call (the database server restarted) is
    // opened anew and the call made once more, unless it already wrote.
    // The body is kept for that only when it is small: a large one is let
    // go once parsed, so that body, document and arguments are not all
    // held at once.
    const bool keepForRetry = decoded.body.size() <= retryBodyLimit;
    rpc::MemoryCharge *bodyMemory = plain ? request.bodyMemory.get() : &decodedMemory;
    QString issuedDeviceCookie;
    QElapsedTimer sinceArrival; // of the call at its worker
    sinceArrival.start();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        rpc::CallContext context;
        context.peer = peer;
        context.bearerToken = request.bearerToken();
        context.memory = memory;
        context.requestId
            = QString::fromLatin1(request.header(rpc::Dispatcher::requestIdHeader().toLower()));
        context.deviceCookie
            = QString::fromLatin1(request.header(rpc::Dispatcher::deviceCookieHeader().toLower()));
        try {
            const int waitMs
                = int(qMax<qint64>(0, settings.databaseWaitMs - sinceArrival.elapsed()));
            context.database = WorkerDatabase::connection(database, waitMs);
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << e.what();
            front->respondLater(connection,
                rpcError(200, RpcError::InternalError,
                    QStringLiteral("the application server cannot reach its database")));
            return;
        }
        const quint64 commitsBefore = WorkerDatabase::commits();
        answer = keepForRetry ? dispatcher.handle(decoded.body, context)
                              : dispatcher.handle(std::move(decoded.body), context, bodyMemory);
        context.database = QSqlDatabase();
        issuedDeviceCookie = context.issuedDeviceCookie;
        if (!WorkerDatabase::lost())
            break;
        WorkerDatabase::drop();
        if (attempt == 2 || !keepForRetry || WorkerDatabase::commits() != commitsBefore)
            break;
        qCWarning(lcServer).noquote()
            << "the database connection was lost during a call from" << peer
            << "before it wrote anything; the call is made again on a new connection";
    }
    decoded.body = QByteArray();
    decodedMemory.set(0);
    // Notifications only: 200 with an empty body, which common clients take
    // as "no answer" (some refuse any other status, 204 included).
    HttpResponse response;
    if (!answer.isEmpty()) {
        response.contentType = jsonType;
        response.body = answer;
        response.memory = std::make_shared<rpc::MemoryCharge>(memory, answer.capacity());
    }
    if (!issuedDeviceCookie.isEmpty())
        response.headers.append(
            qMakePair(rpc::Dispatcher::deviceCookieHeader(), issuedDeviceCookie.toLatin1()));
    if (memory)
        qCDebug(lcServerMemory).noquote()
            << "a request from" << peer << "held at most" << memory->peak()
            << "bytes; all requests hold" << this->memory.held() << "now, at most"
            << this->memory.peak();
    front->respondLater(connection, std::move(response));
}

HttpRpcServer::HttpRpcServer(
    const rpc::Dispatcher &dispatcher, const DatabaseUrl &database, const Settings &settings)
    : d(std::make_unique<Private>(dispatcher, database, settings))
{ }

HttpRpcServer::~HttpRpcServer()
{
    // Returns at once if the server was stopped before.
    stop();
    std::lock_guard lock(d->mutex);
    if (!d->stopped && d->front) {
        // bound but never served
        d->pool.reset();
    }
}

quint16 HttpRpcServer::bind(const QString &host, quint16 port)
{
    HttpFront::Settings front;
    front.limits.bodyBytes = d->settings.bodyLimit;
    front.limits.memory = &d->memory;
    front.limits.memoryWaitMs = d->settings.memoryWaitMs;
    front.limits.keepAliveMs = d->settings.keepAliveSeconds * 1000;
    front.limits.requestTimeoutMs = d->settings.requestTimeoutSeconds * 1000;
    front.maxConnections = d->settings.maxConnections;
    front.backlog
        = d->settings.backlog > 0 ? d->settings.backlog : qMax(64, 4 * d->settings.workers);
    front.tls = tlsConfiguration(d->settings.tlsCertificate, d->settings.tlsKey);

    d->pool = std::make_unique<WorkerPool>(qMax(1, d->settings.workers));
    d->sessionChecks = std::make_unique<WorkerPool>(1);
    d->front = new HttpFront(
        front,
        [this](HttpConnection *connection, HttpRequest &&request) {
            d->handle(connection, std::move(request));
        },
        [](int status, const QString &text) { return rpcError(status, rpcCodeOf(status), text); },
        [this](quint64 connection, const QString &token) { d->checkSession(connection, token); });
    d->front->moveToThread(&d->ioThread);
    d->ioThread.setObjectName(QStringLiteral("krd-server-http"));
    d->ioThread.start();

    QHostAddress address;
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        address = QHostAddress();
    QString error;
    quint16 bound = 0;
    if (!address.isNull())
        QMetaObject::invokeMethod(
            d->front, [&] { bound = d->front->listen(address, port, &error); },
            Qt::BlockingQueuedConnection);
    if (bound == 0)
        throw std::runtime_error(
            QStringLiteral("cannot listen on %1:%2 (address in use or not local?)")
                .arg(host)
                .arg(port)
                .toStdString());
    return bound;
}

const rpc::MemoryAccount &HttpRpcServer::memory() const
{
    return d->memory;
}

bool HttpRpcServer::serve()
{
    std::unique_lock lock(d->mutex);
    // The condition is tested before sleeping, so a stop() that came first does not leave the
    // caller waiting.
    d->wake.wait(lock, [this] { return d->stopRequested; });
    return d->front != nullptr || d->stopped;
}

void HttpRpcServer::stop()
{
    {
        std::lock_guard lock(d->mutex);
        if (d->stopped)
            return;
        d->stopRequested = true;
        d->stopped = true;
    }
    if (d->front && d->ioThread.isRunning())
        QMetaObject::invokeMethod(
            d->front, [this] { d->front->close(); }, Qt::BlockingQueuedConnection);
    // Running calls end; their answers go nowhere, since every connection is gone.
    if (d->pool)
        d->pool->stop();
    if (d->sessionChecks)
        d->sessionChecks->stop();
    if (d->front && d->ioThread.isRunning())
        QMetaObject::invokeMethod(
            d->front, [this] { delete d->front; }, Qt::BlockingQueuedConnection);
    else
        delete d->front;
    d->front = nullptr;
    d->ioThread.quit();
    d->ioThread.wait();
    d->wake.notify_all();
}
