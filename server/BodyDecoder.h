#pragma once

#include <QByteArray>
#include <QString>

// Undoes the Content-Encoding of a request body: none or "identity" as it
// is, "gzip", "x-gzip" and "deflate" inflated. The decoded size is bounded by
// `limit` while inflating, so a small compressed body cannot grow past it.
class BodyDecoder
{
public:
    struct Result
    {
        int status = 0; // 0 when decoded; else 413 (too large), 415 (unknown encoding), 400
        QString error;
        QByteArray body;
    };

    static Result decode(const QByteArray &contentEncoding, QByteArray body, qint64 limit);
};
