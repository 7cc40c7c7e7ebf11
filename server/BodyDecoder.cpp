/*
 * Turns a request body into its plain bytes, or into an HTTP status and a message when it can't.
 * The decoder picks the way by the normalised encoding name and hands compressed bodies to one
 * inflate loop, which differs between formats only by the window bits it is given. Failures travel
 * back as a result with a non-zero status, so callers test the status before they use the body.
 */
#include "server/BodyDecoder.h"

#include <zlib.h>

namespace {

BodyDecoder::Result refused(int status, const QString &error)
{
    BodyDecoder::Result result;
    result.status = status;
    result.error = error;
    return result;
}

// windowBits 15 + 32 takes both the gzip and the zlib wrapping, which is
// what senders of "deflate" mostly mean; a raw deflate stream is tried next.
BodyDecoder::Result inflateBody(const QByteArray &body, qint64 limit, int windowBits)
{
    z_stream stream = {};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return refused(400, QStringLiteral("the request body could not be decompressed"));
    QByteArray out;
    char chunk[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return refused(400, QStringLiteral("the request body could not be decompressed"));
        }
        const qint64 produced = qint64(sizeof chunk - stream.avail_out);
        // Tested before the append, so the collected output never exceeds the limit. With a limit
        // of 100000, a first full chunk of 65536 bytes is kept and a second would make 131072,
        // which is answered with 413.
        if (out.size() + produced > limit) {
            inflateEnd(&stream);
            return refused(413,
                QStringLiteral("the request body is larger than the limit of %1 bytes").arg(limit));
        }
        out.append(chunk, produced);
        if (status == Z_OK && stream.avail_in == 0 && produced == 0)
            break; // truncated stream
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return refused(400, QStringLiteral("the request body could not be decompressed"));
    BodyDecoder::Result result;
    result.body = std::move(out);
    return result;
}

} // namespace

BodyDecoder::Result BodyDecoder::decode(
    const QByteArray &contentEncoding, QByteArray body, qint64 limit)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        Result result;
        result.body = std::move(body);
        return result;
    }
    if (encoding == "gzip" || encoding == "x-gzip")
        return inflateBody(body, limit, 15 + 32);
    if (encoding == "deflate") {
        Result result = inflateBody(body, limit, 15 + 32);
        // Only a 400 is worth a second try, with -15 for a stream without header or checksum. A
        // 413 stands, because the wrapped form was readable and merely too large.
        if (result.status == 400)
            result = inflateBody(body, limit, -15);
        return result;
    }
    // The name is cut to 40 characters, so a long header isn't echoed whole in the error.
    return refused(415,
        QStringLiteral("the Content-Encoding \"%1\" is not accepted (identity, gzip or deflate)")
            .arg(QString::fromLatin1(contentEncoding.left(40))));
}
