#include "server/HttpFront.h"

#include "server/ServerLog.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

HttpFront::HttpFront(const Settings &settings, HttpConnection::Handler handler,
    HttpConnection::Refusal refusal, HttpConnection::SessionCheck sessionCheck, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_handler(std::move(handler))
    , m_refusal(std::move(refusal))
    , m_sessionCheck(std::move(sessionCheck))
{ }

HttpFront::~HttpFront()
{
    close();
}

quint16 HttpFront::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_settings.tls.isNull()) {
        m_listener = new QTcpServer(this);
    } else {
        auto *secure = new QSslServer(this);
        secure->setSslConfiguration(m_settings.tls);
        // A client that connects but does not finish its handshake is held to the same time as one
        // that does not finish its request.
        secure->setHandshakeTimeout(m_settings.limits.requestTimeoutMs);
        connect(secure, &QSslServer::errorOccurred, this,
            [](QSslSocket *socket, QAbstractSocket::SocketError) {
                qCInfo(lcServer).noquote()
                    << "TLS connection from" << socket->peerAddress().toString()
                    << "failed:" << socket->errorString();
            });
        m_listener = secure;
    }
    // Both limits are set before listen(), as the backlog size takes effect only when listening
    // starts.
    m_listener->setListenBacklogSize(m_settings.backlog);
    m_listener->setMaxPendingConnections(m_settings.backlog);
    // This signal comes once a socket is in the pending queue, which for TLS is after the
    // handshake, so nextPendingConnection() has something to give.
    connect(m_listener, &QTcpServer::pendingConnectionAvailable, this, &HttpFront::acceptPending);
    if (!m_listener->listen(address, port)) {
        *error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        return 0;
    }
    return m_listener->serverPort();
}

void HttpFront::close()
{
    if (m_listener)
        m_listener->close();
    // The table is copied and emptied first, and closed() is disconnected below, so abort() cannot
    // reach forget() and change the table during the loop. Connections are deleted at once; none
    // is left when this returns.
    const auto connections = m_connections;
    m_connections.clear();
    for (HttpConnection *connection : connections) {
        connection->disconnect(this);
        connection->abort();
        delete connection;
    }
}

void HttpFront::acceptPending()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (m_connections.size() >= m_settings.maxConnections) {
            refuseBusy(socket);
            continue;
        }
        const quint64 id = m_nextId++;
        auto *connection = new HttpConnection(
            id, socket, m_settings.limits, m_handler, m_refusal, m_sessionCheck, this);
        m_connections.insert(id, connection);
        connect(connection, &HttpConnection::closed, this, &HttpFront::forget);
    }
}

void HttpFront::refuseBusy(QTcpSocket *socket)
{
    qCInfo(lcServer).noquote() << "refused a connection from" << socket->peerAddress().toString()
                               << "at the limit of" << m_settings.maxConnections << "connections";
    HttpResponse response = m_refusal(503,
        QStringLiteral("the application server is at its limit of %1 connections; try again")
            .arg(m_settings.maxConnections));
    response.close = true;
    response.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
    socket->write(response.serialized(false));
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bounds the wait for a client that does not read the refusal; abort() then leads to
    // disconnected and deleteLater. The socket is the timer's context, so the lambda does not run
    // once it is deleted.
    QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
}

// An unknown id yields null and is ignored. deleteLater() is needed because closed() is emitted
// from inside the connection's own code, which still has to return.
void HttpFront::forget(quint64 id)
{
    if (HttpConnection *connection = m_connections.take(id))
        connection->deleteLater();
}

void HttpFront::respondLater(quint64 id, HttpResponse response)
{
    // Queued even when called on the front's own thread. The lookup happens inside the lambda, so
    // the table is touched on that thread alone and needs no lock.
    QMetaObject::invokeMethod(
        this,
        [this, id, response = std::move(response)] {
            if (HttpConnection *connection = m_connections.value(id))
                connection->respond(response);
        },
        Qt::QueuedConnection);
}

void HttpFront::sessionCheckedLater(quint64 id, HttpConnection::Session session)
{
    QMetaObject::invokeMethod(
        this,
        [this, id, session] {
            if (HttpConnection *connection = m_connections.value(id))
                connection->sessionChecked(session);
        },
        Qt::QueuedConnection);
}
