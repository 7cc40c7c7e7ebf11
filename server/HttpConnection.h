#pragma once

#include "server/HttpRequestReader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

// An answer to one request.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra fields
    bool close = false; // close the connection once it is written
    std::shared_ptr<rpc::MemoryCharge> memory; // the body's charge, until it is written

    QByteArray serialized(bool keepAlive) const;
    static QByteArray reason(int status);
};

// One client connection of the HTTP front, on the front's event-loop
// thread. It reads requests one at a time and hands each complete request
// to the handler; the next request (pipelined or later) is read only once
// respond() has answered the current one, so answers keep their order. No
// thread waits on the connection: between requests it costs a socket and a
// timer.
//
// Deadlines: a request's head and body must arrive within requestTimeout
// from its first byte (from the accept for the first request), whatever the
// pace of the bytes; an idle kept-alive connection is closed after
// keepAlive; an answer the client does not read within writeTimeout ends the
// connection.
//
// Memory: before a body is read, the request reserves what it will hold on
// the memory budget (rpc::RequestMemory::reserve). Past the budget it waits
// up to memoryWaitMs for others to end, then gets 503 with Retry-After. A
// body larger than sessionlessBodyBytes is read only for a request whose
// bearer token the session check finds valid: without one it gets 413, with
// an invalid one 401, before any of the body is read; so is a compressed
// body with a token, which only a valid session may have inflated beyond
// sessionlessBodyBytes. A refused body is
// drained, not kept, so that the client reads the answer.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 headBytes = 32 * 1024;
        qint64 bodyBytes = 16 * 1024 * 1024;
        int requestTimeoutMs = 10000;
        int keepAliveMs = 2000; // 0: one request per connection
        int writeTimeoutMs = 10000;
        rpc::MemoryAccount *memory = nullptr; // where read bytes are counted and reserved
        qint64 sessionlessBodyBytes = 64 * 1024; // enough for Server.Login
        int memoryWaitMs = 2000;
    };
    using Handler = std::function<void(HttpConnection *, HttpRequest &&)>;
    using Refusal = std::function<HttpResponse(int status, const QString &text)>;
    // Asks whether a bearer token opens a session; the answer comes back
    // through sessionChecked(), on the connection's thread.
    using SessionCheck = std::function<void(quint64 connectionId, const QString &token)>;
    enum class Session { Valid, Invalid, Unknown };

    // Takes ownership of `socket` (made its child).
    HttpConnection(quint64 id, QTcpSocket *socket, const Limits &limits, Handler handler,
        Refusal refusal, SessionCheck sessionCheck, QObject *parent = nullptr);
    ~HttpConnection() override;

    quint64 id() const { return m_id; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }

    // Answers the request last handed to the handler, then reads on.
    void respond(const HttpResponse &response);
    void abort(); // drops the connection at once
    // The answer of the session check asked for the request being read.
    void sessionChecked(Session session);

signals:
    void closed(quint64 id);

private:
    void readMore();
    void refuseAndClose(int status, const QString &text, int retryAfterSeconds = 0);
    void admitBody();
    void retryMemory();
    void drain();
    void onDeadline();
    void beginRequestMemory();
    void countReadBytes();

    const quint64 m_id;
    QTcpSocket *m_socket;
    const Limits m_limits;
    Handler m_handler;
    Refusal m_refusal;
    SessionCheck m_sessionCheck;
    HttpRequestReader m_reader;
    QByteArray m_buffer;
    std::shared_ptr<rpc::RequestMemory> m_requestMemory; // of the request being read
    rpc::MemoryCharge m_readMemory; // its bytes read so far, with the read-ahead
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    bool m_serving = false; // a request is with the handler
    bool m_inRequest = true; // bytes of a request are awaited or arriving
    bool m_keepAlive = true;
    bool m_closing = false;
    enum class Admission { None, Session, Memory };
    Admission m_awaiting = Admission::None; // the body waits for this
    bool m_sessionValid = false; // of the request being read
    bool m_draining = false; // answered; what the client still sends is dropped
    QElapsedTimer m_memoryWait;
    QTimer m_memoryRetry;
    QTimer m_requestDeadline;
    QTimer m_idle;
    QTimer m_writeDeadline;
};
