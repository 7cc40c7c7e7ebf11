#include "server/HttpConnection.h"

#include "platform/rpc/Dispatcher.h"
#include "server/ServerLog.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <sys/socket.h>

namespace {

// Qt reads ahead at most this much per connection; the kernel holds the
// rest, so a client sending while its request is served is slowed by TCP.
constexpr qint64 readAhead = 64 * 1024;

// How often a request waiting for the memory budget looks again, and how
// long a refused client may go on sending before it is dropped.
constexpr int memoryRetryMs = 20;
constexpr int drainMs = 10000;

} // namespace

QByteArray HttpResponse::reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

QByteArray HttpResponse::serialized(bool keepAlive) const
{
    QByteArray out;
    // The 160 bytes are room for a usual head, so head and body go into one allocation; a longer
    // head only makes the array grow.
    out.reserve(body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // Written for an empty body too: on a kept connection the client finds the end of the answer
    // by this number.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &field : headers)
        out += field.first + ": " + field.second + "\r\n";
    // A response marked close wins over the caller's wish to keep the connection.
    out += keepAlive && !close ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

HttpConnection::HttpConnection(quint64 id, QTcpSocket *socket, const Limits &limits,
    Handler handler, Refusal refusal, SessionCheck sessionCheck, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(socket)
    , m_limits(limits)
    , m_handler(std::move(handler))
    , m_refusal(std::move(refusal))
    , m_sessionCheck(std::move(sessionCheck))
    , m_reader(limits.headBytes, limits.bodyBytes)
    , m_peerAddress(socket->peerAddress())
    , m_peerPort(socket->peerPort())
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(readAhead);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    for (QTimer *timer : { &m_requestDeadline, &m_idle, &m_writeDeadline })
        timer->setSingleShot(true);
    m_requestDeadline.setInterval(m_limits.requestTimeoutMs);
    m_idle.setInterval(m_limits.keepAliveMs);
    m_writeDeadline.setInterval(m_limits.writeTimeoutMs);
    m_memoryRetry.setInterval(memoryRetryMs);
    connect(&m_memoryRetry, &QTimer::timeout, this, &HttpConnection::retryMemory);

    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit closed(m_id); });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() > 0)
            return;
        m_writeDeadline.stop();
        if (m_draining)
            drain();
    });
    connect(&m_requestDeadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(&m_idle, &QTimer::timeout, this, &HttpConnection::abort);
    connect(&m_writeDeadline, &QTimer::timeout, this, [this] {
        qCInfo(lcServer).noquote()
            << "dropped a client that does not read its answer:" << m_peerAddress.toString();
        abort();
    });
    beginRequestMemory();
    m_requestDeadline.start();
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::abort()
{
    m_closing = true;
    m_requestDeadline.stop();
    m_idle.stop();
    m_writeDeadline.stop();
    m_memoryRetry.stop();
    m_draining = false;
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        emit closed(m_id);
    else
        m_socket->abort(); // emits disconnected
}

// Opens a new share of the account for the next request and binds the read charge to it. A request
// already handed over keeps its own share alive through bodyMemory. Without an account, both
// members stay empty.
void HttpConnection::beginRequestMemory()
{
    if (!m_limits.memory)
        return;
    m_requestMemory = std::make_shared<rpc::RequestMemory>(*m_limits.memory);
    m_readMemory = rpc::MemoryCharge(m_requestMemory);
    countReadBytes();
}

void HttpConnection::countReadBytes()
{
    // Capacity counts what is allocated, not what is filled. When the reader takes over the whole
    // buffer as a body, the same amount moves from the first term to the second and the sum stays
    // equal.
    m_readMemory.set(m_buffer.capacity() + m_reader.heldBytes());
}

void HttpConnection::onDeadline()
{
    if (m_serving || m_closing)
        return;
    qCInfo(lcServer).noquote() << "cut off a request that did not arrive within"
                               << m_limits.requestTimeoutMs << "ms from"
                               << m_peerAddress.toString();
    if (!m_reader.headDone() && m_buffer.isEmpty() && m_socket->bytesAvailable() == 0)
        abort(); // nothing was sent at all
    else
        refuseAndClose(408, QStringLiteral("the request did not arrive in time"));
}

void HttpConnection::readMore()
{
    if (m_draining) {
        drain();
        return;
    }
    while (!m_serving && !m_closing && m_awaiting == Admission::None) {
        if (m_socket->bytesAvailable() > 0)
            m_buffer += m_socket->readAll();
        if (m_buffer.isEmpty())
            return;
        if (!m_inRequest) {
            m_inRequest = true;
            m_idle.stop();
            m_requestDeadline.start();
        }
        const HttpRequestReader::State state = m_reader.read(m_buffer);
        countReadBytes();
        if (state == HttpRequestReader::State::Failed) {
            refuseAndClose(m_reader.failureStatus(), m_reader.failureText());
            return;
        }
        if (state == HttpRequestReader::State::HeadRead) {
            admitBody();
            continue;
        }
        if (state == HttpRequestReader::State::NeedMore) {
            if (m_reader.wantsContinue()) {
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                m_reader.continueSent();
            }
            if (m_socket->bytesAvailable() == 0)
                return;
            continue;
        }
        m_requestDeadline.stop();
        m_inRequest = false;
        m_serving = true;
        HttpRequest request = m_reader.take();
        request.sessionChecked = m_sessionValid;
        m_sessionValid = false;
        if (m_requestMemory) {
            // The body goes on with the request; what is left belongs to the next one.
            request.bodyMemory
                = std::make_shared<rpc::MemoryCharge>(m_requestMemory, request.body.capacity());
            beginRequestMemory();
        }
        m_keepAlive = request.keepAlive() && m_limits.keepAliveMs > 0;
        m_handler(this, std::move(request));
        return; // respond() reads on
    }
}

void HttpConnection::admitBody()
{
    const qint64 length = m_reader.bodyLength();
    const QString token = m_reader.head().bearerToken();
    // A compressed body with a token is checked too: only a valid session
    // may have it inflated beyond a login's size.
    const bool large = length > m_limits.sessionlessBodyBytes;
    if (!m_sessionValid && (large || (m_reader.head().encoded() && !token.isEmpty()))) {
        if (token.isEmpty() || !m_sessionCheck) {
            qCInfo(lcServer).noquote()
                << "refused a body of" << length << "bytes without a session from"
                << m_peerAddress.toString();
            refuseAndClose(413,
                QStringLiteral("a request without a session may send at most %1 bytes: "
                               "log in first")
                    .arg(m_limits.sessionlessBodyBytes));
            return;
        }
        m_awaiting = Admission::Session;
        m_sessionCheck(m_id, token);
        return;
    }
    if (m_requestMemory && !m_requestMemory->reserve(rpc::RequestMemory::reservationFor(length))) {
        if (m_awaiting != Admission::Memory) {
            m_awaiting = Admission::Memory;
            m_memoryWait.start();
            m_memoryRetry.start();
        }
        return;
    }
    m_awaiting = Admission::None;
    m_memoryRetry.stop();
    m_reader.admitBody();
    if (m_reader.wantsContinue()) {
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_reader.continueSent();
    }
}

void HttpConnection::retryMemory()
{
    if (m_awaiting != Admission::Memory || m_closing) {
        m_memoryRetry.stop();
        return;
    }
    if (m_memoryWait.elapsed() >= m_limits.memoryWaitMs) {
        qCInfo(lcServer).noquote()
            << "refused a body of" << m_reader.bodyLength() << "bytes from"
            << m_peerAddress.toString() << "at the memory limit of" << m_limits.memory->limit()
            << "bytes (" << m_limits.memory->reserved() << "reserved)";
        refuseAndClose(503,
            QStringLiteral("the application server is at its memory limit for requests; "
                           "try again"),
            1);
        return;
    }
    admitBody();
    if (m_awaiting == Admission::None && !m_serving)
        readMore();
}

void HttpConnection::sessionChecked(Session session)
{
    if (m_awaiting != Admission::Session || m_closing)
        return;
    m_awaiting = Admission::None;
    switch (session) {
    case Session::Valid:
        m_sessionValid = true;
        admitBody();
        if (m_awaiting == Admission::None && !m_serving)
            readMore();
        return;
    case Session::Invalid:
        refuseAndClose(401, rpc::Dispatcher::invalidSessionMessage());
        return;
    case Session::Unknown:
        refuseAndClose(503,
            QStringLiteral("the application server cannot check the session now; try again"), 1);
        return;
    }
}

void HttpConnection::refuseAndClose(int status, const QString &text, int retryAfterSeconds)
{
    m_serving = true; // read nothing more
    m_awaiting = Admission::None;
    m_memoryRetry.stop();
    HttpResponse response = m_refusal(status, text);
    response.close = true;
    if (retryAfterSeconds > 0)
        response.headers.append(
            qMakePair(QByteArray("Retry-After"), QByteArray::number(retryAfterSeconds)));
    // What the client still sends is read and dropped for a while: closing
    // on unread bytes would reset the connection before it reads the answer.
    m_draining = qobject_cast<QSslSocket *>(m_socket) == nullptr;
    respond(response);
}

// Once the refusal is written: the sending side is shut, and what arrives
// is dropped until the client closes or drainMs pass.
void HttpConnection::drain()
{
    m_buffer.clear();
    countReadBytes();
    m_socket->skip(m_socket->bytesAvailable());
    if (m_socket->bytesToWrite() > 0 || m_requestDeadline.isActive())
        return;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_requestDeadline.disconnect(this);
    connect(&m_requestDeadline, &QTimer::timeout, this, &HttpConnection::abort);
    m_requestDeadline.start(drainMs);
}

void HttpConnection::respond(const HttpResponse &response)
{
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_serving = false;
    const bool keepAlive = m_keepAlive && !response.close;
    m_socket->write(response.serialized(keepAlive));
    if (m_socket->bytesToWrite() > 0)
        m_writeDeadline.start();
    if (!keepAlive) {
        m_closing = true;
        m_requestDeadline.stop();
        if (m_draining)
            drain();
        else
            m_socket->disconnectFromHost(); // after the answer is written
        return;
    }
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0)
        m_idle.start();
    // Queued, so that many pipelined requests answered at once do not nest.
    QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}
