#pragma once

#include "platform/rpc/Value.h"
#include "platform/rpc/krdrpc_export.h"

#include <QList>
#include <QString>
#include <functional>

namespace rpc {

// One positional argument of a call. For a by-reference argument the server
// may write a new value; call() stores it back into `value`.
struct Argument
{
    Value value;
    bool byRef = false;
};

// JSON-RPC 2.0 client over HTTP (POST http://HOST:PORT/rpc) or, once
// setTls() asks for it, HTTPS, one call per request. A call is synchronous for its caller: it waits
// on a local event loop that excludes user input, so timers and painting go on (the busy animation
// keeps moving) while the user cannot start a second action. A call made while another one waits on
// the same thread (from a timer, say) is refused with RpcError(CallInProgress) instead of nesting.
//
// Every call carries a request id of its own (header "X-Request-Id"). When a
// call is given up (its cancel check answers true, it timed out, or the
// connection failed under it) the client sends "Server.Cancel" with that id,
// so the server stops the call or undoes what it left; a cancel that cannot
// be delivered is sent again before the next call of this client.
// Needs a QCoreApplication (or QApplication). A client is used from one
// thread at a time; each thread that calls gets its own network manager.
class KRDRPC_EXPORT Client
{
public:
    Client(const QString &host, quint16 port);
    ~Client();

    QString host() const;
    quint16 port() const;
    void setTimeout(int milliseconds); // whole call; default 120 000

    // Speaks https:// when `enabled`. The server's certificate must then be
    // valid for the host and vouched for by the system's certificate
    // authorities, or, when `caFile` is given, by the certificates in that
    // PEM file only. A certificate that fails is refused with
    // RpcError(TransportError) "O certificado do servidor de aplicação em
    // HOST:PORT não foi aceito: ..." and nothing is sent.
    void setTls(bool enabled, const QString &caFile = QString());

    // Checked while a call waits (every few milliseconds). Once it answers
    // true, the call sends Server.Cancel and waits at most cancelGrace() for
    // the server's answer, which is returned as usual (the server may have
    // finished first); without one it throws RpcError(Cancelled).
    void setCancelCheck(std::function<bool()> cancelled);
    int cancelGrace() const;
    void setCancelGrace(int milliseconds); // default 3 000
    // While waiting, user input is delivered (true) or held back until the
    // call returns (false, the default). Set it only where something else
    // keeps the user's input away from what the call works for.
    void setUserInputWhileWaiting(bool delivered);
    // The cancels not delivered yet (request ids), oldest first.
    QStringList pendingCancels() const;

    // The session token sent as "Authorization: Bearer TOKEN" with every
    // call; empty sends none. Kept in memory only.
    void setBearerToken(const QString &token);
    // Logs the operator in ("Server.Login"), keeps the token for the calls
    // that follow and returns it. Throws RpcError(LoginRefused) for a wrong
    // operator or password.
    QString login(const QString &operatorCode, const QString &password);
    // Ends the session on the server ("Server.Logout") and forgets the
    // token. Waits at most logoutWait ms and never throws: a session a
    // server could not be told of expires on its own. True when it ended.
    bool logout();
    static constexpr int logoutWait = 2000;
    // The device cookie shown with a login (X-Device-Cookie): a client that
    // logged in as the operator before keeps logging in while others guess
    // at the operator's password. After a successful login, the cookie the
    // server gave for next time (keep it per operator, as a secret).
    void setDeviceCookie(const QString &cookie);
    QString deviceCookie() const;

    // Calls "Module.Method" with positional arguments and returns the result's
    // value. By-reference values written by the server are stored back into
    // `args`. Throws RpcError for a transport fault (server down, timeout,
    // HTTP error) and for a JSON-RPC error answer, with the server's message.
    Value call(const QString &method, QList<Argument> &args);
    Value call(const QString &method); // no arguments

    // The handshake: the names of the remote data modules the server hosts.
    // Throws RpcError when no server answers.
    QStringList hostedModules();

    // True while a call of this thread waits for its answer. Windows that own
    // the caller refuse to close meanwhile: a close arriving through the
    // waiting loop would otherwise destroy what the call writes into.
    static bool isCallWaiting();

private:
    Q_DISABLE_COPY(Client)
    struct Private;
    Private *d;
};

} // namespace rpc
