#pragma once

#include "platform/data/DatabaseUrl.h"
#include "platform/rpc/Dispatcher.h"
#include "platform/rpc/RequestMemory.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

// The HTTP side of the application server: POST /rpc with an
// application/json (or application/json-rpc) body, one JSON-RPC call or
// batch per request. One event-loop thread owns every connection; each
// complete request goes to a pool of worker threads, each with its own
// database connection, so workers serve requests, never connections: an
// idle, slow or kept-alive client holds no worker. Pipelined requests on a
// connection are answered in order.
//
// Defences: a deadline for a whole request head and body; a listen backlog
// sized for the workers; at most maxConnections open connections, beyond
// which new ones get 503 at once; the body limit checked before a body is
// read and again while it is decompressed; an unknown Content-Encoding 415;
// a memory budget for what requests hold, reserved before a body is read;
// a body beyond a login's size only with a valid session.
// Every refused request gets a JSON-RPC error answer; other paths answer 404
// and other methods on /rpc 405.
class HttpRpcServer
{
public:
    struct Settings
    {
        int workers = 4;
        qint64 bodyLimit = 16 * 1024 * 1024;
        int keepAliveSeconds = 2;
        int requestTimeoutSeconds = 10; // head and body of one request
        int maxConnections = 1024;
        // Bytes that requests may hold at once (bodies, inflated bodies,
        // parsed documents and arguments, answers); past it a request waits
        // up to memoryWaitMs, then gets 503 with Retry-After. 0: no limit.
        qint64 memoryBudget = 1024 * 1024 * 1024;
        int memoryWaitMs = 2000;
        // How long a call waits for a database it cannot reach (a restart)
        // before it fails.
        int databaseWaitMs = 5000;
        int backlog = 0; // 0: four per worker, at least 64
        QString tlsCertificate; // PEM files; both empty: plain HTTP
        QString tlsKey;
        // Peers whose X-Forwarded-For names the real client (a proxy in front).
        QList<QHostAddress> trustedProxies;
    };

    // `dispatcher` must outlive the server.
    HttpRpcServer(
        const rpc::Dispatcher &dispatcher, const DatabaseUrl &database, const Settings &settings);
    ~HttpRpcServer();

    // Binds the listening socket and returns its port (a free one when `port`
    // is 0). Throws std::runtime_error when the address cannot be bound or
    // the TLS files cannot be read.
    quint16 bind(const QString &host, quint16 port);
    // Serves until stop(); the worker threads are joined (and their database
    // connections closed) before it returns. False when serving failed.
    bool serve();
    void stop(); // from any thread, any number of times

    // The bytes held for requests: read buffers, bodies, decoded bodies,
    // parsed documents and arguments, answers (see rpc::MemoryAccount).
    const rpc::MemoryAccount &memory() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
