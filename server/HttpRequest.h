#pragma once

#include "platform/rpc/RequestMemory.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// One HTTP/1.x request as read off a connection: the request line, the
// header fields (names in lower case, in arrival order) and the body exactly
// as it was sent (still under its Content-Encoding).
struct HttpRequest
{
    QByteArray method;
    QByteArray target;
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The body's charge on the server's memory account; through it, the
    // request's share of the account (null when nothing is counted).
    std::shared_ptr<rpc::MemoryCharge> bodyMemory;
    // The front found its bearer token valid before it read the body (it
    // asks only for a body that needs a session).
    bool sessionChecked = false;

    // The value of the first field called `lowerName`; empty when there is none.
    QByteArray header(const QByteArray &lowerName) const;
    bool hasHeader(const QByteArray &lowerName) const;
    QByteArray path() const; // the target without its query
    // The token of "Authorization: Bearer TOKEN"; empty when there is none.
    QString bearerToken() const;
    // HTTP/1.1 keeps the connection unless "Connection: close"; HTTP/1.0 only
    // with "Connection: keep-alive".
    bool keepAlive() const;
    // A Content-Encoding other than none or "identity".
    bool encoded() const;
};
