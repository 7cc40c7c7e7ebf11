#include "platform/rpc/RpcClient.h"

#include "platform/rpc/Dispatcher.h"
#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/RpcError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace rpc {

namespace {

constexpr qint64 maxAnswerBytes = 512LL * 1024 * 1024;

// Set while a call of this thread waits for its answer.
thread_local bool callWaiting = false;

// Raises the thread's flag for one scope and then restores the value it found, so an inner guard
// does not clear the flag of an outer one.
struct WaitingFlag
{
    // `previous` is initialized before this body runs, so it holds the old value although it is
    // declared below.
    WaitingFlag() { callWaiting = true; }
    ~WaitingFlag() { callWaiting = previous; }
    const bool previous = callWaiting;
};

// The user's words for a network fault; the technical text stays out of
// what the user reads.
QString networkFault(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("conexão encerrada pelo servidor");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("endereço não encontrado");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("tempo de conexão esgotado");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("operação cancelada");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("rede indisponível");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("falha no proxy");
    default:
        // A fault without words of its own still shows Qt's number for it.
        return QStringLiteral("falha de rede, código %1").arg(int(error));
    }
}

// The user's words for why a certificate was refused.
QString certificateFault(const QSslError &error)
{
    switch (error.error()) {
    // These six codes share one wording: the chain does not lead to an accepted authority. post()
    // shows the wording once even if several of them arrive together.
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("emitido por uma autoridade que não é de confiança");
    case QSslError::HostNameMismatch:
        return QStringLiteral("emitido para outro nome de servidor");
    case QSslError::CertificateExpired:
        return QStringLiteral("vencido");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("ainda não válido");
    case QSslError::CertificateRevoked:
        return QStringLiteral("revogado");
    case QSslError::NoPeerCertificate:
        return QStringLiteral("não apresentado pelo servidor");
    default:
        return QStringLiteral("inválido (%1)").arg(error.errorString());
    }
}

constexpr int cancelCheckInterval = 20; // milliseconds
constexpr int cancelDeliveryWait = 2000; // milliseconds a cancel may take to reach the server
constexpr int maxPendingCancels = 32;

} // namespace

struct Client::Private
{
    QString host;
    quint16 port = 0;
    int timeout = 120000;
    int cancelGrace = 3000;
    bool userInputWhileWaiting = false;
    std::function<bool()> cancelCheck;
    QStringList pendingCancels;
    QString token;
    QString deviceCookie;
    qint64 nextId = 1;
    QPointer<QNetworkAccessManager> manager;
    bool tls = false;
    QString caFile;
    QSslConfiguration tlsConfiguration;
    QString tlsSetupError; // the CA file could not be read

    QString address() const
    {
        // A host with colons is an IPv6 literal; the brackets keep its last group apart from the
        // port.
        return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                               : QStringLiteral("%1:%2").arg(host).arg(port);
    }

    QNetworkAccessManager &managerOfThisThread()
    {
        // A network manager may be used only in the thread it lives in. One left from another
        // thread is deleted by that thread's event loop, and this thread gets its own.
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

    QNetworkRequest request(const QString &requestId) const
    {
        QUrl url;
        url.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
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
        if (tls)
            request.setSslConfiguration(tlsConfiguration);
        if (!requestId.isEmpty())
            request.setRawHeader(Dispatcher::requestIdHeader(), requestId.toLatin1());
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // A redirect is not followed, so the bearer token is not sent on to another place. Its 3xx
        // status counts as a failure in post().
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return request;
    }

    void configureTls(bool enabled, const QString &file);
    QByteArray post(const QString &method, const QString &requestId, const QByteArray &body);
    QNetworkReply *postCancel(const QString &requestId);
    void deliverCancel(const QString &requestId);
    void deliverPendingCancels();
    void rememberCancel(const QString &requestId, QNetworkReply *reply);
    [[noreturn]] void failHttp(
        const QString &method, QNetworkReply *reply, const QByteArray &answer);
};

// Does not throw: a setup error is kept in tlsSetupError, and post() throws it before anything is
// sent. Starting from an empty configuration drops the authorities of an earlier call.
void Client::Private::configureTls(bool enabled, const QString &file)
{
    tls = enabled;
    caFile = file;
    tlsSetupError.clear();
    tlsConfiguration = QSslConfiguration();
    if (!enabled)
        return;
    if (!QSslSocket::supportsSsl()) {
        tlsSetupError = QStringLiteral("Este computador não tem suporte a conexões seguras (TLS).");
        return;
    }
    tlsConfiguration = QSslConfiguration::defaultConfiguration();
    tlsConfiguration.setProtocol(QSsl::TlsV1_2OrLater);
    tlsConfiguration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Without a file, the authorities of Qt's default configuration apply.
    if (file.isEmpty())
        return;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(file);
    if (authorities.isEmpty())
        tlsSetupError = QStringLiteral("Não foi possível ler os certificados de \"%1\".").arg(file);
    // Replaces the default authorities rather than adding to them: with a file given, a
    // certificate from a public authority is refused unless the file lists that authority.
    tlsConfiguration.setCaCertificates(authorities);
}

// Starts the cancel as a request of its own and returns at once; the caller owns the reply and
// must wait for it. It carries the id of the call to stop as its argument and has no request id
// header itself.
QNetworkReply *Client::Private::postCancel(const QString &requestId)
{
    Request cancel;
    cancel.id = QJsonValue(nextId++);
    cancel.method = Dispatcher::cancelMethod();
    cancel.params.append(Value(requestId));
    cancel.byRef.append(false);
    return managerOfThisThread().post(request(QString()), JsonCodec::encodeRequest(cancel));
}

// Waits for a cancel that is on its way (at most cancelDeliveryWait) and
// keeps it for later when it did not arrive.
void Client::Private::rememberCancel(const QString &requestId, QNetworkReply *reply)
{
    // The cancel may have finished while post() was still waiting. Its signal would not come
    // again, and the loop would run for the full cancelDeliveryWait.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(cancelDeliveryWait, &loop, &QEventLoop::quit);
        // Code run by this loop must not start a call either.
        WaitingFlag waiting;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only the arrival counts: what the server answered to the cancel is not read.
    const bool delivered
        = reply->isFinished() && reply->error() == QNetworkReply::NoError && status == 200;
    // Stops a cancel still under way; it is sent anew before the next call.
    reply->abort();
    if (delivered || pendingCancels.contains(requestId))
        return;
    pendingCancels.append(requestId);
    // With 32 ids kept, a 33rd pushes out the oldest.
    while (pendingCancels.size() > maxPendingCancels)
        pendingCancels.removeFirst();
}

void Client::Private::deliverCancel(const QString &requestId)
{
    if (token.isEmpty())
        return; // without a session the server ran nothing
    std::unique_ptr<QNetworkReply> reply(postCancel(requestId));
    rememberCancel(requestId, reply.get());
}

void Client::Private::deliverPendingCancels()
{
    // The list is emptied first because deliverCancel() appends to it again on failure. So each id
    // is tried once per round, one after another: three ids can take up to 6 seconds.
    const QStringList pending = std::exchange(pendingCancels, {});
    for (const QString &requestId : pending)
        deliverCancel(requestId);
}

QByteArray Client::Private::post(
    const QString &method, const QString &requestId, const QByteArray &body)
{
    if (!tlsSetupError.isEmpty())
        throw RpcError(RpcError::TransportError, tlsSetupError);
    QNetworkRequest outgoing = request(requestId);
    const bool login = method == Dispatcher::loginMethod();
    if (login && !deviceCookie.isEmpty())
        outgoing.setRawHeader(Dispatcher::deviceCookieHeader(), deviceCookie.toLatin1());
    std::unique_ptr<QNetworkReply> reply(managerOfThisThread().post(outgoing, body));
    std::unique_ptr<QNetworkReply> cancel;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QTimer grace;
    grace.setSingleShot(true);
    QTimer cancelPoll;
    cancelPoll.setInterval(cancelCheckInterval);
    bool timedOut = false;
    bool gaveUp = false;
    bool tooLarge = false;
    QList<QSslError> refusedCertificate;
    // Qt ignores nothing unless told to: a failed verification aborts the
    // reply before the request is sent. Keep why, for the user.
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop,
        [&](const QList<QSslError> &errors) { refusedCertificate = errors; });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&grace, &QTimer::timeout, &loop, [&] {
        gaveUp = true;
        reply->abort();
    });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel || !cancelCheck || !cancelCheck())
            return;
        cancelPoll.stop();
        if (!token.isEmpty())
            cancel.reset(postCancel(requestId));
        grace.start(cancelGrace);
    });
    QObject::connect(
        reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
            if (received > maxAnswerBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
    timer.start(timeout);
    if (cancelCheck)
        cancelPoll.start();
    if (!reply->isFinished()) {
        WaitingFlag waiting;
        loop.exec(
            userInputWhileWaiting ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    cancelPoll.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered = !timedOut && !gaveUp && !tooLarge
        && reply->error() == QNetworkReply::NoError && status == 200;
    // A call given up, or one whose connection failed under it, may still run
    // on the server or have left its work there: the server is told.
    if (cancel)
        rememberCancel(requestId, cancel.get());
    else if (!answered && status == 0 && refusedCertificate.isEmpty())
        deliverCancel(requestId);

    if (gaveUp)
        throw RpcError(RpcError::Cancelled,
            QStringLiteral("A chamada %1 ao servidor de aplicação em %2 foi cancelada.")
                .arg(method, address()));
    if (timedOut)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("O servidor de aplicação em %1 não respondeu a tempo (%2).")
                .arg(address(), method));
    if (tooLarge)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("A resposta do servidor de aplicação em %1 a %2 passa de %3 bytes.")
                .arg(address(), method)
                .arg(maxAnswerBytes));
    if (!refusedCertificate.isEmpty() || reply->error() == QNetworkReply::SslHandshakeFailedError) {
        QStringList faults;
        for (const QSslError &error : refusedCertificate) {
            const QString fault = certificateFault(error);
            if (!faults.contains(fault))
                faults.append(fault);
        }
        throw RpcError(RpcError::TransportError,
            QStringLiteral("O certificado do servidor de aplicação em %1 não foi aceito: %2.")
                .arg(address(),
                    faults.isEmpty() ? QStringLiteral("a conexão segura não pôde ser estabelecida")
                                     : faults.join(QStringLiteral("; "))));
    }
    const QByteArray answer = reply->readAll();
    if (!answered)
        failHttp(method, reply.get(), answer);
    const QByteArray issued = reply->rawHeader(Dispatcher::deviceCookieHeader());
    if (login && !issued.isEmpty())
        deviceCookie = QString::fromLatin1(issued);
    return answer;
}

// Picks the most telling cause in order: no HTTP status at all, the server's own error, a 200
// answer that broke off, and last the bare HTTP status. It always throws.
void Client::Private::failHttp(
    const QString &method, QNetworkReply *reply, const QByteArray &answer)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("Não foi possível contatar o servidor de aplicação em %1 (%2).")
                .arg(address(), networkFault(reply->error())));
    // The server answers a refused request (too large, wrong type) with a
    // JSON-RPC error under an HTTP error status: report the server's words.
    std::optional<RpcError> serverError;
    // The body may be anything here, such as a web page; if it does not decode, the status is
    // reported instead.
    try {
        serverError = JsonCodec::decodeAnswer(answer).error;
    } catch (const RpcError &) { }
    if (serverError)
        throw *serverError;
    if (status == 200)
        throw RpcError(RpcError::TransportError,
            QStringLiteral("A resposta do servidor de aplicação em %1 a %2 chegou incompleta (%3).")
                .arg(address(), method, networkFault(reply->error())));
    throw RpcError(RpcError::TransportError,
        QStringLiteral("O servidor de aplicação em %1 respondeu a %2 com o erro HTTP %3.")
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
    // Null when no request was made. A manager of another thread must be deleted by that thread,
    // not from here.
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
    // Zero or a negative number gives 1 millisecond, not an endless wait.
    d->timeout = qMax(1, milliseconds);
}

void Client::setTls(bool enabled, const QString &caFile)
{
    d->configureTls(enabled, caFile);
}

void Client::setCancelCheck(std::function<bool()> cancelled)
{
    // The function runs in the calling thread while a call waits, about every 20 milliseconds, so
    // it should be quick and must not make a remote call. An empty function turns polling off.
    d->cancelCheck = std::move(cancelled);
}

int Client::cancelGrace() const
{
    return d->cancelGrace;
}

void Client::setCancelGrace(int milliseconds)
{
    d->cancelGrace = qMax(0, milliseconds);
}

void Client::setUserInputWhileWaiting(bool delivered)
{
    d->userInputWhileWaiting = delivered;
}

QStringList Client::pendingCancels() const
{
    return d->pendingCancels;
}

void Client::setBearerToken(const QString &token)
{
    // An empty token removes the Authorization header and also keeps later cancels from being
    // sent.
    d->token = token;
}

Value Client::call(const QString &method, QList<Argument> &args)
{
    if (!QCoreApplication::instance())
        throw RpcError(RpcError::TransportError,
            QStringLiteral("Não é possível chamar %1: chamadas remotas exigem uma "
                           "QCoreApplication.")
                .arg(method));
    // The flag belongs to the thread, not to the client, so a call through another Client is
    // refused as well.
    if (callWaiting)
        throw RpcError(RpcError::CallInProgress,
            QStringLiteral("Não é possível chamar %1 enquanto outra chamada remota aguarda a "
                           "resposta.")
                .arg(method));

    // Done before the new call is sent, under the flag, because the wait runs an event loop.
    if (!d->pendingCancels.isEmpty()) {
        WaitingFlag waiting;
        d->deliverPendingCancels();
    }

    Request request;
    // This number pairs the answer with the request; the UUID below names the call to the server
    // so that a cancel can find it.
    request.id = QJsonValue(d->nextId++);
    request.method = method;
    for (const Argument &arg : args) {
        request.params.append(arg.value);
        request.byRef.append(arg.byRef);
    }
    // Without braces a UUID is 36 hexadecimal digits and hyphens, which
    // RequestRegistry::isValidId() accepts.
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray answer = d->post(method, requestId, JsonCodec::encodeRequest(request));

    Reply reply;
    try {
        reply = JsonCodec::decodeAnswer(answer);
    } catch (const RpcError &e) {
        // Keeps the error's code and adds the server and the method to its message.
        throw RpcError(e.code(),
            QStringLiteral("Resposta inválida do servidor de aplicação em %1 a %2: %3")
                .arg(d->address(), method, e.message()));
    }
    // Tested before the id, since JSON-RPC lets an error carry a null id when the request's own
    // could not be read.
    if (reply.error)
        throw *reply.error;
    if (reply.id != request.id)
        throw RpcError(RpcError::ParseError,
            QStringLiteral(
                "O servidor de aplicação em %1 respondeu a %2 com o número de outra chamada.")
                .arg(d->address(), method));
    // All positions are checked before the first value is written, so a refused answer leaves the
    // caller's arguments unchanged.
    for (auto it = reply.answer.byRef.begin(); it != reply.answer.byRef.end(); ++it) {
        // Positions start at 1: with three arguments, position 3 is index 2, and position 4 is
        // refused as past the end.
        const qsizetype index = it.key() - 1;
        if (index >= args.size() || !args.at(index).byRef)
            throw RpcError(RpcError::ParseError,
                QStringLiteral("O servidor de aplicação em %1 escreveu no argumento %2 de %3, "
                               "que não foi passado por referência.")
                    .arg(d->address())
                    .arg(it.key())
                    .arg(method));
    }
    // Arguments that the answer does not mention keep the value they were sent with.
    for (auto it = reply.answer.byRef.begin(); it != reply.answer.byRef.end(); ++it)
        args[it.key() - 1].value = it.value();
    return reply.answer.value;
}

// Speaks for the current thread only, and is also true while a cancel is being delivered.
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
    // Reached only when the login succeeded: a failed call throws, and the earlier token stays in
    // use.
    setBearerToken(token);
    return token;
}

bool Client::logout()
{
    if (d->token.isEmpty())
        return false;
    const int timeout = d->timeout;
    const bool userInput = d->userInputWhileWaiting;
    d->timeout = qMin(timeout, logoutWait);
    d->userInputWhileWaiting = false;
    bool ended = false;
    try {
        ended = call(Dispatcher::logoutMethod()).toBool();
    } catch (const std::exception &) { }
    d->timeout = timeout;
    d->userInputWhileWaiting = userInput;
    d->token.clear();
    return ended;
}

void Client::setDeviceCookie(const QString &cookie)
{
    d->deviceCookie = cookie;
}

QString Client::deviceCookie() const
{
    return d->deviceCookie;
}

} // namespace rpc
