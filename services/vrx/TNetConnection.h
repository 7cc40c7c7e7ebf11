#pragma once

#include "platform/rpc/Value.h"
#include "services/vrx/TArg.h"
#include "services/vrx/TServerObject.h"
#include "services/vrx/vrx_export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace rpc {
class Client;
}

// A connection that could not be opened or used: no host or port, a server
// that does not host the connection's module, a failed login.
class VRX_EXPORT EConnectionError : public std::runtime_error
{
public:
    explicit EConnectionError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// A form's connection to one remote data module (ServerName, such as
// "KRD06300.rdmPesqConsProd") on the application server. Owned by its form
// (QObject child). GUI thread only.
//
// Opening runs BeforeConnect, which may set Host and Port, then checks that
// the server at Host:Port hosts ServerName (the handshake) and logs in as
// Operador() with the session's server password. A failed attempt leaves the
// connection closed; with ThrowException True it raises (EConnectionError,
// rpc::RpcError), with False it is only logged (category "krd.vrx"; the
// password never appears).
//
// A call through AppServer() on a connection without a session (never opened,
// closed, or its last attempt failed) first makes a connection attempt as
// Open() does and raises that attempt's error, whatever ThrowException says.
// A call the server refuses with rpc::RpcError::InvalidSession (the session
// expired or was purged; the server did nothing) is followed by one new
// attempt and, when it succeeds, by the same call once more; a second refusal
// is raised.
//
// Every call and connection attempt runs as a FormWork: the user's input
// cannot reach the form meanwhile. A request to stop the work (Esc, the busy
// animation's "Cancelar", a close) made while a call waits gives the call up:
// the server is told (Server.Cancel) and its answer awaited for at most
// CancelGrace(); without it the call raises rpc::RpcError(Cancelled).
class VRX_EXPORT TNetConnection : public QObject
{
    Q_OBJECT
public:
    explicit TNetConnection(QObject *owner = nullptr);
    ~TNetConnection() override;

    QString ServerName() const { return m_serverName; }
    void SetServerName(const QString &name);
    bool ThrowException() const { return m_throwException; }
    void SetThrowException(bool raise) { m_throwException = raise; }
    // Changing the host or port of an open connection closes it.
    QString Host() const { return m_host; }
    void SetHost(const QString &host);
    int Port() const { return m_port; }
    void SetPort(int port);

    // Called with this connection as sender at every connection attempt,
    // before Host and Port are read. It may throw; the attempt then fails.
    std::function<void(QObject *sender)> BeforeConnect;

    bool Connected() const { return m_connected; }
    void SetConnected(bool connected);
    void Open(); // nothing when already connected
    void Close(); // nothing when already closed

    // The server object for late-bound calls on ServerName.
    TServerObject AppServer() { return TServerObject(this); }

    // Timeout of each call and connection step in milliseconds (default 120 000).
    int Timeout() const { return m_timeout; }
    void SetTimeout(int milliseconds);
    // How long a cancelled call still waits for the server's answer (default 3 000 ms).
    int CancelGrace() const { return m_cancelGrace; }
    void SetCancelGrace(int milliseconds);

private:
    friend class TServerObject;

    void connectNow();
    void attemptOrRaise();
    std::shared_ptr<rpc::Client> newClient() const;
    QString address() const;
    rpc::Value call(const QString &method, const QList<TArg> &args);

    QString m_serverName;
    bool m_throwException = false;
    QString m_host;
    int m_port = 0;
    int m_timeout = 120000;
    int m_cancelGrace = 3000;
    bool m_connected = false;
    std::shared_ptr<rpc::Client> m_client;
};
