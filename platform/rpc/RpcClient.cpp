#include "RpcClient.h"

#include "Dispatcher.h"
#include "JsonCodec.h"
#include "RpcError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace rpc {

namespace {

constexpr qint64 maxAnswerBytes = 512LL * 1024 * 1024;

// Set while a call of this thread waits for its answer.
thread_local bool callWaiting = false;

struct WaitingFlag
{
    WaitingFlag() { callWaiting = true; }
    ~WaitingFlag() { callWaiting = false; }
};

} // namespace

struct Client::Private
{
    QString host;
    quint16 port = 0;
    int timeout = 120000;
    QString token;
    qint64 nextId = 1;
    QPointer<QNetworkAccessManager> manager;

    QString address() const
    {
        return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                               : QStringLiteral("%1:%2").arg(host).arg(port);
    }

    QNetworkAccessManager &managerOfThisThread()
    {
        if (manager && manager->thread() != QThread::currentThread()) {
            manager->deleteLater();
            manager = nullptr;
        }
        if (!manager) {
            manager = new QNetworkAccessManager();
            // The application server is reached directly, never through a proxy.
            manager->setProxy(QNetworkProxy::NoProxy);
        }
        return *manager;
    }

    QNetworkRequest request() const
    {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(host);
        url.setPort(port);
        url.setPath(QStringLiteral("/rpc"));
        QNetworkRequest request(url);
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Accept", "application/json");
        // Small JSON answers: compressing them costs more than it saves.
        request.setRawHeader("Accept-Encoding", "identity");
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return request;
    }

    QByteArray post(const QString &method, const QByteArray &body);
    [[noreturn]] void failHttp(
        const QString &method, QNetworkReply *reply, const QByteArray &answer);
};

QByteArray Client::Private::post(const QString &method, const QByteArray &body)
{
    std::unique_ptr<QNetworkReply> reply(managerOfThisThread().post(request(), body));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(
        reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
            if (received > maxAnswerBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
    timer.start(timeout);
    if (!reply->isFinished()) {
        WaitingFlag waiting;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (timedOut)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("the application server at %1 did not answer %2 within %3 s")
                .arg(address(), method)
                .arg(timeout / 1000.0));
    if (tooLarge)
        throw RpcError(RpcError::TransportError,
            QStringLiteral(
                "the answer of the application server at %1 to %2 is larger than %3 bytes")
                .arg(address(), method)
                .arg(maxAnswerBytes));
    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        failHttp(method, reply.get(), answer);
    return answer;
}

void Client::Private::failHttp(
    const QString &method, QNetworkReply *reply, const QByteArray &answer)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("cannot reach the application server at %1: %2")
                .arg(address(), reply->errorString()));
    // The server answers a refused request (too large, wrong type) with a
    // JSON-RPC error under an HTTP error status: report the server's words.
    std::optional<RpcError> serverError;
    try {
        serverError = JsonCodec::decodeAnswer(answer).error;
    } catch (const RpcError &) { }
    if (serverError)
        throw *serverError;
    if (status == 200)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("the answer of the application server at %1 to %2 was cut short: %3")
                .arg(address(), method, reply->errorString()));
    throw RpcError(RpcError::TransportError,
        QStringLiteral("the application server at %1 answered %2 with HTTP %3")
            .arg(address(), method)
            .arg(status));
}

Client::Client(const QString &host, quint16 port)
    : d(new Private)
{
    d->host = host;
    d->port = port;
}

Client::~Client()
{
    if (d->manager) {
        if (d->manager->thread() == QThread::currentThread())
            delete d->manager.data();
        else
            d->manager->deleteLater();
    }
    delete d;
}

QString Client::host() const
{
    return d->host;
}

quint16 Client::port() const
{
    return d->port;
}

void Client::setTimeout(int milliseconds)
{
    d->timeout = qMax(1, milliseconds);
}

void Client::setBearerToken(const QString &token)
{
    d->token = token;
}

Value Client::call(const QString &method, QList<Argument> &args)
{
    if (!QCoreApplication::instance())
        throw RpcError(RpcError::TransportError,
            QStringLiteral("cannot call %1: remote calls need a QCoreApplication").arg(method));
    if (callWaiting)
        throw RpcError(RpcError::CallInProgress,
            QStringLiteral("cannot call %1 while another remote call waits for its answer")
                .arg(method));

    Request request;
    request.id = QJsonValue(d->nextId++);
    request.method = method;
    for (const Argument &arg : args) {
        request.params.append(arg.value);
        request.byRef.append(arg.byRef);
    }
    const QByteArray answer = d->post(method, JsonCodec::encodeRequest(request));

    Reply reply;
    try {
        reply = JsonCodec::decodeAnswer(answer);
    } catch (const RpcError &e) {
        throw RpcError(e.code(),
            QStringLiteral("%1 from the application server at %2 to %3")
                .arg(e.message(), d->address(), method));
    }
    if (reply.error)
        throw *reply.error;
    if (reply.id != request.id)
        throw RpcError(RpcError::ParseError,
            QStringLiteral("the application server at %1 answered %2 with the id of another call")
                .arg(d->address(), method));
    for (auto it = reply.answer.byRef.begin(); it != reply.answer.byRef.end(); ++it) {
        const qsizetype index = it.key() - 1;
        if (index >= args.size() || !args.at(index).byRef)
            throw RpcError(RpcError::ParseError,
                QStringLiteral("the application server at %1 wrote into argument %2 of %3, "
                               "which was not passed by reference")
                    .arg(d->address())
                    .arg(it.key())
                    .arg(method));
    }
    for (auto it = reply.answer.byRef.begin(); it != reply.answer.byRef.end(); ++it)
        args[it.key() - 1].value = it.value();
    return reply.answer.value;
}

bool Client::isCallWaiting()
{
    return callWaiting;
}

Value Client::call(const QString &method)
{
    QList<Argument> none;
    return call(method, none);
}

QStringList Client::hostedModules()
{
    const Value names = call(Dispatcher::handshakeMethod());
    QStringList result;
    for (const Value &name : names.toArray())
        result.append(name.toString());
    return result;
}

QString Client::login(const QString &operatorCode, const QString &password)
{
    QList<Argument> args { { Value(operatorCode), false }, { Value(password), false } };
    const QString token = call(Dispatcher::loginMethod(), args).toString();
    setBearerToken(token);
    return token;
}

} // namespace rpc
