#pragma once

#include "platform/data/DatabaseUrl.h"
#include "platform/rpc/Dispatcher.h"

#include <atomic>
#include <memory>

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

// The HTTP side of the application server: POST /rpc with an
// application/json body, one JSON-RPC call per request, handed to the
// dispatcher on one of a pool of worker threads, each with its own database
// connection. Every refused request (body too large, wrong content type,
// unreadable body) gets a JSON-RPC error answer; other paths answer 404 and
// other methods on /rpc 405.
class HttpRpcServer
{
public:
    struct Settings
    {
        int workers = 4;
        qint64 bodyLimit = 16 * 1024 * 1024;
        int keepAliveSeconds = 2;
    };

    // `dispatcher` must outlive the server.
    HttpRpcServer(
        const rpc::Dispatcher &dispatcher, const DatabaseUrl &database, const Settings &settings);
    ~HttpRpcServer();

    // Binds the listening socket and returns its port (a free one when `port`
    // is 0). Throws std::runtime_error when the address cannot be bound.
    quint16 bind(const QString &host, quint16 port);
    // Serves until stop(); the worker threads are joined (and their database
    // connections closed) before it returns. False when serving failed.
    bool serve();
    void stop(); // from any thread, any number of times

private:
    void handleRpc(const httplib::Request &request, httplib::Response &response,
        const httplib::ContentReader &reader) const;
    static void answerError(
        httplib::Response &response, int httpStatus, int code, const QString &message);

    const rpc::Dispatcher &m_dispatcher;
    const DatabaseUrl m_database;
    const Settings m_settings;
    std::unique_ptr<httplib::Server> m_http;
    std::atomic<bool> m_serving { false };
    std::atomic<bool> m_stopRequested { false };
};
