#include "services/vrx/TNetConnection.h"

#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

namespace {
Q_LOGGING_CATEGORY(lcVrx, "krd.vrx")
} // namespace

TNetConnection::TNetConnection(QObject *owner)
    : QObject(owner)
{ }

TNetConnection::~TNetConnection() = default;

void TNetConnection::SetServerName(const QString &name)
{
    if (name != m_serverName)
        Close();
    m_serverName = name;
}

void TNetConnection::SetHost(const QString &host)
{
    if (host != m_host)
        Close();
    m_host = host;
}

void TNetConnection::SetPort(int port)
{
    if (port != m_port)
        Close();
    m_port = port;
}

// Both apply to an open connection's next call too.
void TNetConnection::SetTimeout(int milliseconds)
{
    m_timeout = milliseconds;
    if (m_client)
        m_client->setTimeout(milliseconds);
}

void TNetConnection::SetCancelGrace(int milliseconds)
{
    m_cancelGrace = milliseconds;
    if (m_client)
        m_client->setCancelGrace(milliseconds);
}

void TNetConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void TNetConnection::Open()
{
    if (m_connected)
        return;
    try {
        attemptOrRaise();
    } catch (const std::exception &) {
        if (m_throwException)
            throw;
    }
}

// One connection attempt; a failure is logged, leaves the connection closed
// and is raised.
void TNetConnection::attemptOrRaise()
{
    try {
        connectNow();
    } catch (const std::exception &e) {
        m_connected = false;
        m_client.reset();
        qCWarning(lcVrx).noquote() << "connection to" << m_serverName << "at" << address()
                                   << "failed:" << QString::fromUtf8(e.what());
        throw;
    }
}

// The session ends on the server too, so that none is left behind.
void TNetConnection::Close()
{
    if (m_connected) {
        m_client->logout();
        qCInfo(lcVrx).noquote() << "connection to" << m_serverName << "at" << address() << "closed";
    }
    m_connected = false;
    m_client.reset();
}

void TNetConnection::connectNow()
{
    const FormWork work;
    if (BeforeConnect)
        BeforeConnect(this);
    if (m_serverName.isEmpty())
        throw EConnectionError(QStringLiteral("Conexão sem nome de servidor (ServerName)."));
    m_client = newClient();
    m_client->setCancelCheck(FormWork::CallCancelCheck());
    const QStringList modules = m_client->hostedModules();
    if (!modules.contains(m_serverName))
        throw EConnectionError(QStringLiteral("Servidor de aplicação em %1 não hospeda %2.")
                                   .arg(address(), m_serverName));
    // The device cookie of an earlier login as this operator keeps this
    // computer logging in while someone else guesses at the password.
    QSettings settings;
    const QString cookieKey
        = QStringLiteral("servidor/%1/dispositivo/%2").arg(address(), Operador());
    m_client->setDeviceCookie(settings.value(cookieKey).toString());
    m_client->login(Operador(), SessionServices::current().serverPassword());
    if (m_client->deviceCookie() != settings.value(cookieKey).toString())
        settings.setValue(cookieKey, m_client->deviceCookie());
    m_connected = true;
    qCInfo(lcVrx).noquote() << "connected to" << m_serverName << "at" << address() << "as"
                            << Operador();
}

std::shared_ptr<rpc::Client> TNetConnection::newClient() const
{
    if (m_host.trimmed().isEmpty() || m_port <= 0 || m_port > 65535)
        throw EConnectionError(
            QStringLiteral("Servidor de aplicação de %1 não informado: host \"%2\", porta %3.")
                .arg(m_serverName, m_host)
                .arg(m_port));
    auto client = std::make_shared<rpc::Client>(m_host, static_cast<quint16>(m_port));
    client->setTimeout(m_timeout);
    const SessionServices &session = SessionServices::current();
    client->setTls(session.webTls(), session.webCaFile());
    client->setCancelGrace(m_cancelGrace);
    // Every wait of this connection runs inside a FormWork, which keeps the
    // user's input away from the form; Esc and the busy animation's
    // "Cancelar" reach the call through it.
    client->setUserInputWhileWaiting(true);
    return client;
}

QString TNetConnection::address() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

rpc::Value TNetConnection::call(const QString &method, const QList<TArg> &args)
{
    if (m_serverName.isEmpty())
        throw EConnectionError(
            QStringLiteral("Conexão sem nome de servidor (ServerName): %1 não foi chamado.")
                .arg(method));
    const QString fullName = m_serverName + u'.' + method;
    QList<rpc::Argument> wireArgs;
    wireArgs.reserve(args.size());
    for (const TArg &arg : args)
        wireArgs.append(arg.toArgument());

    const FormWork work;
    if (!m_connected)
        attemptOrRaise();
    // Keep the client alive on our own: the connection may be closed (or its
    // form destroyed) while the call waits on its local event loop.
    std::shared_ptr<rpc::Client> client = m_client;
    const QPointer<TNetConnection> alive(this);
    // Only a request to stop made while this call waits gives it up: the
    // clean-up calls of a command that was stopped still run.
    client->setCancelCheck(FormWork::CallCancelCheck());
    rpc::Value result;
    try {
        // A failed call leaves the wire arguments as they were sent.
        result = client->call(fullName, wireArgs);
    } catch (const rpc::RpcError &e) {
        if (e.code() != rpc::RpcError::InvalidSession || !alive)
            throw;
        // The server refused the call before doing anything: log in anew and
        // repeat it once.
        qCInfo(lcVrx).noquote() << "session of" << m_serverName << "at" << address()
                                << "refused; logging in again for" << method;
        m_connected = false;
        attemptOrRaise();
        client = m_client;
        client->setCancelCheck(FormWork::CallCancelCheck());
        result = client->call(fullName, wireArgs);
    }

    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).isByRef())
            args.at(i).writeBack(wireArgs.at(i).value);
    }
    return result;
}
