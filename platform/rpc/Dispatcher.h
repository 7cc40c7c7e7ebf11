#pragma once

#include "platform/rpc/Authenticator.h"
#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/RemoteDataModule.h"
#include "platform/rpc/RequestRegistry.h"
#include "platform/rpc/krdrpc_export.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>

namespace rpc {

class MemoryCharge;

// Decodes one JSON-RPC request body, calls the method of a hosted module and
// encodes the answer. Never throws: malformed JSON, an unknown module or
// method, a wrong argument count or type, and an exception inside the method
// all become JSON-RPC error answers with a clear message.
// Modules are registered before serving starts; handle() is then safe to call
// from several threads at once.
//
// Every call except the handshake and "Server.Login" needs a session: the
// authenticator must know context.bearerToken, and the dispatcher then puts
// its operator into context.operatorCode. Without an authenticator every
// such call is refused (RpcError::InvalidSession).
//
// A module call with a request id (context.requestId) is known to
// "Server.Cancel" of the same session while it runs (see RequestRegistry);
// context.cancellation is what the method checks.
class KRDRPC_EXPORT Dispatcher
{
public:
    Dispatcher();
    ~Dispatcher();

    // Throws std::invalid_argument for a repeated name or the reserved "Server".
    void registerModule(std::shared_ptr<RemoteDataModule> module);
    QStringList moduleNames() const;
    void setAuthenticator(std::shared_ptr<Authenticator> authenticator);

    // Also asked by "Server.Cancel", after the calls of this process: what a
    // module keeps of its calls beyond them (a call on another server, one
    // that ended on a server since restarted). True when it stopped or undid
    // something. Added before serving starts.
    using CancelHandler = std::function<bool(CallContext &context, const QString &requestId)>;
    void addCancelHandler(CancelHandler handler);

    // The longest text argument a method is given, in characters; a longer
    // one is refused (InvalidParams) before the method runs, as is a text
    // that holds what no database keeps as sent (a control character other
    // than tab and line breaks, half of a surrogate pair).
    static constexpr qsizetype maxTextLength = 1024 * 1024;

    // The handshake method every server answers: "Server.Modules" (no
    // arguments) returns an array of the hosted modules' names.
    static QString handshakeMethod() { return QStringLiteral("Server.Modules"); }
    // "Server.Login" (bstr operator, bstr password) returns a bstr session token.
    static QString loginMethod() { return QStringLiteral("Server.Login"); }
    // "Server.Cancel" (bstr request id) returns a bool: whether a call of the
    // caller's session with that id was stopped, or undone after it ended
    // (by a module's CancelHandler).
    static QString cancelMethod() { return QStringLiteral("Server.Cancel"); }
    // "Server.Logout" (no arguments) ends the caller's session and returns a
    // bool: whether there was one to end.
    static QString logoutMethod() { return QStringLiteral("Server.Logout"); }
    // The HTTP header that carries a call's request id.
    static QByteArray requestIdHeader() { return QByteArrayLiteral("X-Request-Id"); }
    // The HTTP header of a login that carries the client's device cookie,
    // and of its answer that carries the one the client keeps for next time.
    static QByteArray deviceCookieHeader() { return QByteArrayLiteral("X-Device-Cookie"); }
    static QString invalidSessionMessage()
    {
        return QStringLiteral("Sessão inválida: faça login no servidor de aplicação.");
    }

    static constexpr int maxBatch = 100; // requests in one batch

    // One request or a batch of them (JSON-RPC 2.0). Returns the answer, an
    // array of answers for a batch, or nothing when every request was a
    // notification (no "id"), which is still carried out. Once parsed, the
    // body is let go (and `bodyMemory` set to 0 when nobody else holds it),
    // and a single request's parsed document once its arguments are
    // decoded, so that the three are never held at once.
    QByteArray handle(
        QByteArray body, CallContext &context, MemoryCharge *bodyMemory = nullptr) const;

    // The operator of context.bearerToken's session; empty when there is
    // none or it expired. Throws what the authenticator throws.
    QString sessionOperator(CallContext &context) const;

private:
    QByteArray handleOne(QJsonValue &json, CallContext &context, MemoryCharge *parsed) const;
    Answer dispatch(const Request &request, CallContext &context) const;
    Answer callModule(const Request &request, CallContext &context) const;
    Answer callRegistered(const Request &request, CallContext &context) const;
    void authenticate(CallContext &context) const;
    QString login(CallContext &context, const QString &operatorCode, const QString &password) const;

    QList<std::shared_ptr<RemoteDataModule>> m_modules;
    std::shared_ptr<Authenticator> m_authenticator;
    QList<CancelHandler> m_cancelHandlers;
    mutable RequestRegistry m_requests;
};

} // namespace rpc
