#include "platform/rpc/Dispatcher.h"

#include "platform/rpc/InternalFailure.h"
#include "platform/rpc/RequestMemory.h"
#include "platform/rpc/RpcError.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcRpc, "krd.rpc", QtInfoMsg)
} // namespace

namespace rpc {

namespace {

// The prefix of built-in calls such as "Server.Login", which a module of this name would clash
// with.
const QString reservedModule = QStringLiteral("Server");

QString argumentsText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 argument") : QStringLiteral("%1 arguments").arg(count);
}

// Asks for the exact number of arguments and the exact types; nothing is converted. Positions in
// the messages count from 1.
void checkArguments(
    const QString &fullName, const QList<Value::Type> &parameters, const Request &request)
{
    if (request.params.size() != parameters.size())
        throw RpcError(RpcError::InvalidParams,
            QStringLiteral("%1: expected %2, got %3")
                .arg(fullName, argumentsText(parameters.size()))
                .arg(request.params.size()));
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const Value::Type wanted = parameters.at(i);
        const Value::Type given = request.params.at(i).type();
        // A null may stand where a text is wanted, and it is passed on as null, not turned into an
        // empty text.
        const bool emptyText = wanted == Value::Type::BStr && given == Value::Type::Null;
        if (given != wanted && !emptyText)
            throw RpcError(RpcError::InvalidParams,
                QStringLiteral("%1: argument %2 must be %3, got %4")
                    .arg(fullName)
                    .arg(i + 1)
                    .arg(Value::typeName(wanted), Value::typeName(given)));
    }
}

// The first character of `text` that no database keeps as it was sent: a
// control character other than tab and line breaks (PostgreSQL refuses
// NUL, SQLite cuts a text at it), or half of a surrogate pair. -1 when none.
qsizetype unstorableAt(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return i;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return i;
    }
    return -1;
}

// Texts longer than maxTextLength, or holding what a database cannot keep,
// are refused before a method sees (and copies) them.
void checkText(const Value &value, const QString &fullName, qsizetype index)
{
    if (value.type() == Value::Type::Array) {
        for (const Value &item : value.toArray())
            checkText(item, fullName, index);
        return;
    }
    if (value.type() != Value::Type::BStr)
        return;
    const QString text = value.toString();
    if (text.size() > Dispatcher::maxTextLength)
        throw RpcError(RpcError::InvalidParams,
            QStringLiteral("%1: argument %2 is longer than %3 characters")
                .arg(fullName)
                .arg(index + 1)
                .arg(Dispatcher::maxTextLength));
    const qsizetype at = unstorableAt(text);
    if (at >= 0)
        throw RpcError(RpcError::InvalidParams,
            QStringLiteral("%1: argument %2 holds the character U+%3 at position %4, which a "
                           "text may not hold")
                .arg(fullName)
                .arg(index + 1)
                .arg(QString::number(text.at(at).unicode(), 16).toUpper().rightJustified(4, u'0'))
                .arg(at + 1));
}

// Operator codes and method names come from the caller: keep log lines one
// line long and short.
QString printable(const QString &text)
{
    QString result = text.left(80);
    for (QChar &c : result) {
        // A line break counts as a control character, so "A", a line break and "B" are logged as
        // "A?B".
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return result;
}

// Well-formed JSON that is neither an object nor an array ("hello", null,
// 5): a request of the wrong shape, not text that fails to parse. Only
// small bodies are looked at again.
bool isJsonScalar(const QByteArray &body)
{
    if (body.size() > 4096)
        return false;
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

} // namespace

Dispatcher::Dispatcher() = default;

Dispatcher::~Dispatcher() = default;

void Dispatcher::registerModule(std::shared_ptr<RemoteDataModule> module)
{
    // The null test must come first, as the others use the module. Unique names let callModule()
    // take the one module that matches.
    if (!module || module->name().isEmpty() || module->name() == reservedModule
        || moduleNames().contains(module->name()))
        throw std::invalid_argument(QStringLiteral(
            "cannot register the remote data module \"%1\": the name is empty, reserved or taken")
                                        .arg(module ? module->name() : QString())
                                        .toStdString());
    m_modules.append(std::move(module));
}

// In the order of registration, which is also the order that the handshake answers in.
QStringList Dispatcher::moduleNames() const
{
    QStringList names;
    for (const auto &module : m_modules)
        names.append(module->name());
    return names;
}

// Without an authenticator logins are answered with MethodNotFound, and authenticate() refuses
// every call that needs a session.
void Dispatcher::setAuthenticator(std::shared_ptr<Authenticator> authenticator)
{
    m_authenticator = std::move(authenticator);
}

void Dispatcher::addCancelHandler(CancelHandler handler)
{
    m_cancelHandlers.append(std::move(handler));
}

QByteArray Dispatcher::handle(QByteArray body, CallContext &context, MemoryCharge *bodyMemory) const
{
    const QJsonValue null(QJsonValue::Null);
    if (body.trimmed().isEmpty())
        return JsonCodec::encodeError(null, RpcError::ParseError, QStringLiteral("empty request"));
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError && isJsonScalar(body))
        return JsonCodec::encodeError(null, RpcError::InvalidRequest,
            QStringLiteral("the request must be a JSON object or an array of them"));
    if (error.error != QJsonParseError::NoError)
        return JsonCodec::encodeError(null, RpcError::ParseError,
            QStringLiteral("malformed JSON in the request at offset %1: %2")
                .arg(error.offset)
                .arg(error.errorString()));
    // The parsed tree holds every text once, a byte a character for plain
    // ones: about the body's size.
    MemoryCharge parsed(context.memory, body.size());
    const bool bodyShared = !body.isDetached();
    body = QByteArray();
    if (bodyMemory && !bodyShared)
        bodyMemory->set(0);
    if (document.isObject()) {
        QJsonValue json(document.object());
        document = QJsonDocument();
        return handleOne(json, context, &parsed);
    }
    if (!document.isArray())
        return JsonCodec::encodeError(null, RpcError::InvalidRequest,
            QStringLiteral("the request must be a JSON object or an array of them"));

    // A batch: one answer per request, in order, none for notifications.
    const QJsonArray batch = document.array();
    if (batch.isEmpty() || batch.size() > maxBatch)
        return JsonCodec::encodeError(null, RpcError::InvalidRequest,
            QStringLiteral("a batch holds from 1 to %1 requests").arg(maxBatch));
    QByteArrayList answers;
    for (QJsonValue item : batch) {
        const QByteArray answer = handleOne(item, context, nullptr);
        if (!answer.isEmpty())
            answers.append(answer);
    }
    return answers.isEmpty() ? QByteArray() : '[' + answers.join(',') + ']';
}

QString Dispatcher::sessionOperator(CallContext &context) const
{
    if (!m_authenticator || context.bearerToken.isEmpty())
        return QString();
    return m_authenticator->operatorOf(context, context.bearerToken);
}

// `json` is let go (and `parsed` set to 0) once the request is decoded.
QByteArray Dispatcher::handleOne(QJsonValue &json, CallContext &context, MemoryCharge *parsed) const
{
    QJsonValue id(QJsonValue::Null);
    bool notification = false;
    QString call = QStringLiteral("request");
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    try {
        const Request request = JsonCodec::decodeRequest(json, &id, &notification);
        const MemoryCharge arguments(context.memory, RequestMemory::bytesOf(request.params));
        json = QJsonValue();
        if (parsed)
            parsed->set(0);
        call = printable(request.method);
        answer = JsonCodec::encodeAnswer(request.id, dispatch(request, context));
        qCDebug(lcRpc, "%s from %s done in %lld ms", qUtf8Printable(call),
            qUtf8Printable(context.peer), clock.elapsed());
    } catch (const RpcError &e) {
        if (e.code() == RpcError::InternalError) {
            answer = JsonCodec::encodeError(id, e.code(),
                reportInternalFailure(call + QStringLiteral(" from ") + context.peer, e.message()));
        } else {
            qCInfo(lcRpc, "%s from %s refused (%d): %s", qUtf8Printable(call),
                qUtf8Printable(context.peer), e.code(), qUtf8Printable(e.message()));
            answer = JsonCodec::encodeError(id, e.code(), e.message());
        }
    } catch (const std::exception &e) {
        answer = JsonCodec::encodeError(id, RpcError::InternalError,
            reportInternalFailure(
                call + QStringLiteral(" from ") + context.peer, QString::fromUtf8(e.what())));
    } catch (...) {
        answer = JsonCodec::encodeError(id, RpcError::InternalError,
            reportInternalFailure(call + QStringLiteral(" from ") + context.peer,
                QStringLiteral("unknown exception")));
    }
    return notification ? QByteArray() : answer;
}

Answer Dispatcher::dispatch(const Request &request, CallContext &context) const
{
    Answer answer;
    if (request.method == handshakeMethod()) {
        checkArguments(request.method, {}, request);
        QList<Value> names;
        for (const QString &name : moduleNames())
            names.append(Value(name));
        answer.value = Value(names);
        return answer;
    }
    if (request.method == loginMethod()) {
        if (!m_authenticator)
            throw RpcError(
                RpcError::MethodNotFound, QStringLiteral("this server does not take logins"));
        checkArguments(request.method, { Value::Type::BStr, Value::Type::BStr }, request);
        const QString operatorCode = request.params.at(0).toString();
        answer.value = Value(login(context, operatorCode, request.params.at(1).toString()));
        qCInfo(lcRpc, "operator %s logged in from %s", qUtf8Printable(printable(operatorCode)),
            qUtf8Printable(context.peer));
        return answer;
    }
    if (request.method == logoutMethod()) {
        authenticate(context);
        checkArguments(request.method, {}, request);
        answer.value = Value(m_authenticator->logout(context, context.bearerToken));
        qCInfo(lcRpc, "operator %s logged out from %s",
            qUtf8Printable(printable(context.operatorCode)), qUtf8Printable(context.peer));
        return answer;
    }
    if (request.method == cancelMethod()) {
        authenticate(context);
        checkArguments(request.method, { Value::Type::BStr }, request);
        const QString requestId = request.params.at(0).toString();
        bool done = m_requests.cancel(context.bearerToken, requestId);
        for (const CancelHandler &handler : m_cancelHandlers)
            done = handler(context, requestId) || done;
        answer.value = Value(done);
        qCInfo(lcRpc, "cancel of request %s from %s: %s", qUtf8Printable(printable(requestId)),
            qUtf8Printable(context.peer), answer.value.toBool() ? "done" : "nothing to cancel");
        return answer;
    }
    return callRegistered(request, context);
}

// The call is known to Server.Cancel from its start to its end.
Answer Dispatcher::callRegistered(const Request &request, CallContext &context) const
{
    context.cancellation = m_requests.begin(context.bearerToken, context.requestId);
    // Ends the registration when the method returns and also when callModule() throws. The
    // destructor reads the token and the id from the context again, so neither may change during
    // the call.
    struct End
    {
        RequestRegistry &requests;
        const CallContext &context;
        ~End() { requests.end(context.bearerToken, context.requestId); }
    } end { m_requests, context };
    return callModule(request, context);
}

// A caller who is not logged in learns nothing but that the login was
// refused: a fault while checking is logged and answered the same way.
QString Dispatcher::login(
    CallContext &context, const QString &operatorCode, const QString &password) const
{
    try {
        return m_authenticator->login(context, operatorCode, password);
    } catch (const RpcError &e) {
        // A refusal passes through unchanged. Other faults are reported and reach the throw at the
        // end, which gives the caller the usual refusal.
        if (e.code() == RpcError::LoginRefused)
            throw;
        reportInternalFailure(loginMethod() + QStringLiteral(" from ") + context.peer, e.message());
    } catch (const std::exception &e) {
        reportInternalFailure(
            loginMethod() + QStringLiteral(" from ") + context.peer, QString::fromUtf8(e.what()));
    }
    throw RpcError(RpcError::LoginRefused, QStringLiteral("Operador ou senha inválidos."));
}

void Dispatcher::authenticate(CallContext &context) const
{
    // Cleared first because a batch reuses the context: the operator of an earlier request must
    // not remain when this check fails.
    context.operatorCode.clear();
    if (m_authenticator && !context.bearerToken.isEmpty())
        context.operatorCode = m_authenticator->operatorOf(context, context.bearerToken);
    if (context.operatorCode.isEmpty())
        throw RpcError(RpcError::InvalidSession, invalidSessionMessage());
}

Answer Dispatcher::callModule(const Request &request, CallContext &context) const
{
    const qsizetype dot = request.method.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == request.method.size() - 1)
        throw RpcError(RpcError::MethodNotFound,
            QStringLiteral("\"%1\" is not a method name of the form MODULE.METHOD")
                .arg(printable(request.method)));
    const QString moduleName = request.method.left(dot);
    const QString methodName = request.method.mid(dot + 1);

    const RemoteDataModule *module = nullptr;
    for (const auto &candidate : m_modules) {
        if (candidate->name() == moduleName)
            module = candidate.get();
    }
    if (!module)
        throw RpcError(RpcError::MethodNotFound,
            QStringLiteral("unknown remote data module \"%1\"").arg(printable(moduleName)));
    const RemoteDataModule::Signature *signature = module->method(methodName);
    if (!signature)
        throw RpcError(RpcError::MethodNotFound,
            QStringLiteral("%1 has no method \"%2\"").arg(moduleName, printable(methodName)));
    // Known methods only: an unknown one is "not found" to anybody.
    authenticate(context);
    for (qsizetype i = 0; i < request.params.size(); ++i)
        checkText(request.params.at(i), request.method, i);
    if (!signature->variadic)
        checkArguments(request.method, signature->parameters, request);

    context.argumentByRef = request.byRef;
    QList<Value> args = request.params;
    Answer answer;
    answer.value = signature->method(context, args);
    if (args.size() != request.params.size())
        throw RpcError(RpcError::InternalError,
            QStringLiteral("%1 changed the number of its arguments").arg(request.method));
    // The decoder gives every argument its by-reference flag.
    Q_ASSERT(request.byRef.size() == request.params.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (request.byRef.at(i) && !(args.at(i) == request.params.at(i)))
            answer.byRef.insert(int(i + 1), args.at(i));
    }
    return answer;
}

} // namespace rpc
