#pragma once

#include "server/HttpConnection.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

class QTcpServer;

// The listening side of the HTTP front, on one event-loop thread: accepts
// connections (over TLS when configured), refuses those beyond the
// connection limit at once with 503, and hands complete requests of the
// connections it keeps to the handler. Answers may come from any thread
// through respondLater().
class HttpFront : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        HttpConnection::Limits limits;
        int maxConnections = 1024;
        int backlog = 64;
        QSslConfiguration tls; // null: plain HTTP
    };

    HttpFront(const Settings &settings, HttpConnection::Handler handler,
        HttpConnection::Refusal refusal, HttpConnection::SessionCheck sessionCheck,
        QObject *parent = nullptr);
    ~HttpFront() override;

    // On the front's thread. Returns the bound port, or 0 with `error` set.
    quint16 listen(const QHostAddress &address, quint16 port, QString *error);
    // On the front's thread: stops accepting and drops every connection.
    void close();
    // From any thread: answers the request being served on connection `id`,
    // if that connection is still open.
    void respondLater(quint64 id, HttpResponse response);
    // From any thread: the session check's answer for connection `id`.
    void sessionCheckedLater(quint64 id, HttpConnection::Session session);

private:
    void acceptPending();
    void refuseBusy(QTcpSocket *socket);
    void forget(quint64 id);

    const Settings m_settings;
    HttpConnection::Handler m_handler;
    HttpConnection::Refusal m_refusal;
    HttpConnection::SessionCheck m_sessionCheck;
    QTcpServer *m_listener = nullptr;
    QHash<quint64, HttpConnection *> m_connections;
    quint64 m_nextId = 1;
};
