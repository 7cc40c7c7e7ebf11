/*
 * Drives one socket through a cycle of reading, handing over and answering. readMore() feeds
 * arriving bytes to the reader until a request is complete, then sets m_serving and stops;
 * respond() clears that flag, writes the answer and queues the next readMore(). Refusals leave
 * through respond() as well, with close set, and m_closing then shuts both ends of the cycle.
 * Three single-shot timers bound the phases of arriving, idling and writing. The object does not
 * delete itself: it reports its end through closed() with its id, and the owner acts on that.
 */
#include "server/HttpConnection.h"

#include "server/ServerLog.h"

#include <QTcpSocket>

namespace {

// Qt reads ahead at most this much per connection; the kernel holds the
// rest, so a client sending while its request is served is slowed by TCP.
constexpr qint64 readAhead = 64 * 1024;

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
    Handler handler, Refusal refusal, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(socket)
    , m_limits(limits)
    , m_handler(std::move(handler))
    , m_refusal(std::move(refusal))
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

    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit closed(m_id); });
    // Partial progress does not stop or extend the deadline; only an empty write buffer ends it,
    // so a client reading a few bytes at a time still runs out of time.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() == 0)
            m_writeDeadline.stop();
    });
    connect(&m_requestDeadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(&m_idle, &QTimer::timeout, this, &HttpConnection::abort);
    connect(&m_writeDeadline, &QTimer::timeout, this, [this] {
        qCInfo(lcServer).noquote()
            << "dropped a client that does not read its answer:" << m_peerAddress.toString();
        abort();
    });
    beginRequestMemory();
    // m_inRequest starts out true, so readMore() does not restart this timer when the first bytes
    // come in.
    m_requestDeadline.start();
    // Bytes that came in before readyRead was connected may raise no further signal. The read is
    // queued because the creator connects closed() and registers the connection only after this
    // constructor returns.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

// A socket that is already unconnected emits no disconnected, so closed() is then emitted
// directly; without it the owner would keep the dead connection in its table.
void HttpConnection::abort()
{
    m_closing = true;
    m_requestDeadline.stop();
    m_idle.stop();
    m_writeDeadline.stop();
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
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0 && !m_reader.wantsContinue())
        abort(); // nothing was sent at all
    else
        refuseAndClose(408, QStringLiteral("the request did not arrive in time"));
}

// Runs from readyRead and, queued, after each kept-alive answer. It returns when it has no bytes,
// when the request needs more than has arrived, or when a request went to the handler.
void HttpConnection::readMore()
{
    while (!m_serving && !m_closing) {
        if (m_socket->bytesAvailable() > 0)
            m_buffer += m_socket->readAll();
        if (m_buffer.isEmpty())
            return;
        // The first byte of a later request ends the idle phase and starts its arrival deadline;
        // further bytes do not restart it.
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
        if (state == HttpRequestReader::State::NeedMore) {
            // A body that arrived along with its head makes the state Complete and skips this.
            // continueSent() keeps the interim answer from going out again on the next pass.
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
        // Set before the handler runs, since the handler may answer at once and respond() clears
        // the flag. Set afterwards, it would leave the connection waiting for an answer already
        // given.
        m_serving = true;
        HttpRequest request = m_reader.take();
        if (m_requestMemory) {
            // The body goes on with the request; what is left belongs to the next one.
            request.bodyMemory
                = std::make_shared<rpc::MemoryCharge>(m_requestMemory, request.body.capacity());
            // Must follow the charge above, because it replaces m_requestMemory. Pipelined bytes
            // still in m_buffer are counted on the new share.
            beginRequestMemory();
        }
        m_keepAlive = request.keepAlive() && m_limits.keepAliveMs > 0;
        m_handler(this, std::move(request));
        return; // respond() reads on
    }
}

void HttpConnection::refuseAndClose(int status, const QString &text)
{
    // respond() clears this flag again, but sets m_closing in the same call because close is set,
    // so reading stays off.
    m_serving = true; // read nothing more
    HttpResponse response = m_refusal(status, text);
    response.close = true;
    respond(response);
}

void HttpConnection::respond(const HttpResponse &response)
{
    // A late answer for a connection that is closing or gone is dropped here.
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_serving = false;
    const bool keepAlive = m_keepAlive && !response.close;
    m_socket->write(response.serialized(keepAlive));
    if (m_socket->bytesToWrite() > 0)
        m_writeDeadline.start();
    if (!keepAlive) {
        m_closing = true;
        // m_writeDeadline is left running: it bounds how long the pending answer can hold the
        // closing socket.
        m_requestDeadline.stop();
        m_socket->disconnectFromHost(); // after the answer is written
        return;
    }
    // With bytes already waiting, the queued readMore() starts the request deadline instead, so
    // the idle timer is not needed.
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0)
        m_idle.start();
    // Queued, so that many pipelined requests answered at once do not nest.
    QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}
