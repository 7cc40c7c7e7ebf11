#include "server/HttpRpcServer.h"

#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/RpcError.h"
#include "server/ServerLog.h"
#include "server/WorkerDatabase.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>

using rpc::RpcError;

namespace {

const char *const jsonType = "application/json";

bool isJsonContentType(const std::string &header)
{
    const QString type = QString::fromStdString(header).section(QLatin1Char(';'), 0, 0).trimmed();
    return type.compare(QLatin1String(jsonType), Qt::CaseInsensitive) == 0;
}

QString bearerToken(const httplib::Request &request)
{
    const QString header
        = QString::fromStdString(request.get_header_value("Authorization")).trimmed();
    if (!header.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return QString();
    return header.mid(7).trimmed();
}

QString peerOf(const httplib::Request &request)
{
    return QStringLiteral("%1:%2")
        .arg(QString::fromStdString(request.remote_addr))
        .arg(request.remote_port);
}

// Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which
// would let a second server start on a port that is already served.
void socketOptions(socket_t sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

} // namespace

HttpRpcServer::HttpRpcServer(
    const rpc::Dispatcher &dispatcher, const DatabaseUrl &database, const Settings &settings)
    : m_dispatcher(dispatcher)
    , m_database(database)
    , m_settings(settings)
    , m_http(std::make_unique<httplib::Server>())
{
    const size_t workers = size_t(qMax(1, settings.workers));
    m_http->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    m_http->set_tcp_nodelay(true);
    m_http->set_socket_options(socketOptions);
    m_http->set_keep_alive_max_count(1000);
    m_http->set_keep_alive_timeout(settings.keepAliveSeconds);
    m_http->set_read_timeout(10, 0);
    m_http->set_write_timeout(10, 0);
    m_http->set_payload_max_length(size_t(settings.bodyLimit));

    m_http->Post("/rpc",
        [this](const httplib::Request &request, httplib::Response &response,
            const httplib::ContentReader &reader) { handleRpc(request, response, reader); });
    const auto notAllowed = [](const httplib::Request &, httplib::Response &response) {
        response.status = 405;
        response.set_header("Allow", "POST");
        response.set_content("Only POST is served at /rpc.\n", "text/plain");
    };
    m_http->Get("/rpc", notAllowed);
    m_http->Put("/rpc", notAllowed);
    m_http->Patch("/rpc", notAllowed);
    m_http->Delete("/rpc", notAllowed);
    m_http->Options("/rpc", notAllowed);
    m_http->set_exception_handler(
        [](const httplib::Request &request, httplib::Response &response, std::exception_ptr) {
            qCWarning(lcServer).noquote()
                << "request from" << peerOf(request) << "failed inside the HTTP layer";
            answerError(response, 500, RpcError::InternalError,
                QStringLiteral("the request could not be served"));
        });
}

HttpRpcServer::~HttpRpcServer()
{
    stop();
}

quint16 HttpRpcServer::bind(const QString &host, quint16 port)
{
    const std::string address = host.toStdString();
    int bound = port;
    if (port == 0)
        bound = m_http->bind_to_any_port(address);
    else if (!m_http->bind_to_port(address, port))
        bound = -1;
    if (bound <= 0)
        throw std::runtime_error(
            QStringLiteral("cannot listen on %1:%2 (address in use or not local?)")
                .arg(host)
                .arg(port)
                .toStdString());
    return quint16(bound);
}

bool HttpRpcServer::serve()
{
    m_serving = true;
    if (m_stopRequested) {
        m_serving = false;
        return true;
    }
    const bool served = m_http->listen_after_bind();
    m_serving = false;
    return served;
}

void HttpRpcServer::stop()
{
    m_stopRequested = true;
    // The library ignores a stop that comes before its accept loop runs.
    while (m_serving && !m_http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_http->is_running())
        m_http->stop();
}

void HttpRpcServer::answerError(
    httplib::Response &response, int httpStatus, int code, const QString &message)
{
    response.status = httpStatus;
    response.set_content(
        rpc::JsonCodec::encodeError(QJsonValue(QJsonValue::Null), code, message).toStdString(),
        jsonType);
}

void HttpRpcServer::handleRpc(const httplib::Request &request, httplib::Response &response,
    const httplib::ContentReader &reader) const
{
    const QString peer = peerOf(request);
    const bool isJson = isJsonContentType(request.get_header_value("Content-Type"));
    const size_t limit = size_t(m_settings.bodyLimit);
    std::string body;
    size_t received = 0;
    // The limit applies to the body as decoded (after any Content-Encoding),
    // so a small compressed body cannot grow past it.
    const auto keep = [&](const char *data, size_t length) {
        received += length;
        if (received > limit)
            return false;
        if (isJson)
            body.append(data, length);
        return true;
    };
    bool read = false;
    if (request.is_multipart_form_data())
        read = reader([](const httplib::MultipartFormData &) { return true; }, keep);
    else
        read = reader(keep);

    if (received > limit || response.status == 413) {
        qCInfo(lcServer).noquote()
            << "refused a request body over" << limit << "bytes from" << peer;
        answerError(response, 413, RpcError::PayloadTooLarge,
            QStringLiteral("the request body is larger than the limit of %1 bytes").arg(limit));
        return;
    }
    if (!read) {
        qCInfo(lcServer).noquote() << "could not read a request body from" << peer;
        answerError(response, 400, RpcError::ParseError,
            QStringLiteral("the request body could not be read"));
        return;
    }
    if (!isJson) {
        const QString given
            = QString::fromStdString(request.get_header_value("Content-Type")).left(80);
        qCInfo(lcServer).noquote()
            << "refused a request of type" << (given.isEmpty() ? QStringLiteral("(none)") : given)
            << "from" << peer;
        answerError(response, 415, RpcError::WrongContentType,
            QStringLiteral("the request body must be application/json, got %1")
                .arg(given.isEmpty() ? QStringLiteral("no Content-Type")
                                     : QStringLiteral("\"%1\"").arg(given)));
        return;
    }

    rpc::CallContext context;
    context.peer = peer;
    context.bearerToken = bearerToken(request);
    try {
        context.database = WorkerDatabase::connection(m_database);
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << e.what();
        answerError(response, 200, RpcError::InternalError,
            QStringLiteral("the application server cannot reach its database: %1")
                .arg(QString::fromUtf8(e.what())));
        return;
    }
    const QByteArray answer = m_dispatcher.handle(QByteArray::fromStdString(body), context);
    response.status = 200;
    response.set_content(answer.toStdString(), jsonType);
}
