#include "server/HttpRequestReader.h"

namespace {

constexpr int maxHeaderFields = 100;

// Accepts the characters HTTP allows in methods and field names. A space is not among them, so a
// name written as "Host :" is rejected.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// The comparison is exact, so callers must pass a lower-case name. A field with an empty value
// looks the same as a missing one; hasHeader() tells them apart.
QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &field : headers) {
        if (field.first == lowerName)
            return field.second;
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &lowerName) const
{
    for (const auto &field : headers) {
        if (field.first == lowerName)
            return true;
    }
    return false;
}

QByteArray HttpRequest::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QString HttpRequest::bearerToken() const
{
    const QString field = QString::fromLatin1(header("authorization")).trimmed();
    if (!field.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return QString();
    return field.mid(7).trimmed();
}

bool HttpRequest::encoded() const
{
    const QByteArray encoding = header("content-encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

bool HttpRequest::keepAlive() const
{
    // The value may be a list such as "keep-alive, Upgrade", hence the search within it instead of
    // a comparison.
    const QByteArray connection = header("connection").toLower();
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

HttpRequestReader::HttpRequestReader(qint64 headLimit, qint64 bodyLimit)
    : m_headLimit(headLimit)
    , m_bodyLimit(bodyLimit)
{ }

// A nonzero m_failureStatus is what makes read() keep failing, so the status must not be 0.
HttpRequestReader::State HttpRequestReader::fail(int status, const QString &text)
{
    m_failureStatus = status;
    m_failureText = text;
    return State::Failed;
}

HttpRequestReader::State HttpRequestReader::read(QByteArray &buffer)
{
    if (m_failureStatus != 0)
        return State::Failed;
    if (!m_headDone) {
        const State head = readHead(buffer);
        if (head != State::Complete)
            return head;
    }
    if (m_bodyLength > 0 && !m_bodyAdmitted)
        return State::HeadRead;
    const qint64 missing = m_bodyLength - m_request.body.size();
    if (missing > 0) {
        const qint64 taken = qMin<qint64>(missing, buffer.size());
        if (m_request.body.isEmpty() && taken == m_bodyLength && buffer.size() == taken) {
            m_request.body = std::move(buffer); // the whole buffer is the body: no copy
            buffer = QByteArray();
        } else {
            m_request.body.append(buffer.constData(), taken);
            buffer.remove(0, taken);
        }
    }
    return m_request.body.size() == m_bodyLength ? State::Complete : State::NeedMore;
}

HttpRequestReader::State HttpRequestReader::readHead(QByteArray &buffer)
{
    // Empty lines before a request line are ignored, as HTTP/1.1 allows.
    qsizetype start = 0;
    while (start + 1 < buffer.size() && buffer.at(start) == '\r' && buffer.at(start + 1) == '\n')
        start += 2;
    if (start > 0)
        buffer.remove(0, start);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // Until the blank line shows up the head may still be growing, so the size of the buffer
    // stands in for the size of the head.
    if (end < 0) {
        if (buffer.size() > m_headLimit)
            return fail(
                431, QStringLiteral("the request head is larger than %1 bytes").arg(m_headLimit));
        return State::NeedMore;
    }
    // Needed as well, since an oversized head can arrive whole in one read. The four bytes of the
    // terminator count: with a limit of 32768, end may be at most 32764.
    if (end + 4 > m_headLimit)
        return fail(
            431, QStringLiteral("the request head is larger than %1 bytes").arg(m_headLimit));
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);
    const State parsed = parseHead(head);
    if (parsed == State::Failed)
        return parsed;
    m_headDone = true;
    return State::Complete;
}

HttpRequestReader::State HttpRequestReader::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    // Splitting at single spaces means that a doubled space gives four parts and a 400.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || requestLine.at(1).isEmpty())
        return fail(400, QStringLiteral("malformed HTTP request line"));
    m_request.method = requestLine.at(0);
    m_request.target = requestLine.at(1);
    m_request.version = requestLine.at(2);
    if (m_request.version != "HTTP/1.1" && m_request.version != "HTTP/1.0")
        return fail(505, QStringLiteral("only HTTP/1.0 and HTTP/1.1 are served"));
    if (lines.size() - 1 > maxHeaderFields)
        return fail(431, QStringLiteral("more than %1 header fields").arg(maxHeaderFields));

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // The first colon separates name and value, so "Host: a:80" keeps "a:80". The test below
        // refuses a missing colon, an empty name and a line that continues the previous field.
        const qsizetype colon = line.indexOf(':');
        if (line.startsWith(' ') || line.startsWith('\t') || colon <= 0)
            return fail(400, QStringLiteral("malformed HTTP header field"));
        const QByteArray name = line.left(colon).toLower();
        if (!isToken(name))
            return fail(400, QStringLiteral("malformed HTTP header field"));
        m_request.headers.append({ name, line.mid(colon + 1).trimmed() });
    }

    // Refused whatever its value and before Content-Length is looked at, so a request carrying
    // both is not read by its length.
    if (m_request.hasHeader("transfer-encoding"))
        return fail(
            411, QStringLiteral("chunked request bodies are not accepted: send Content-Length"));
    bool lengthSeen = false;
    // Goes through repeated fields too: 5 and 5 give 5, while 5 and 7 give a 400. The explicit
    // test for '+' is needed because toLongLong() would accept "+5".
    for (const auto &field : m_request.headers) {
        if (field.first != "content-length")
            continue;
        bool ok = false;
        const qint64 length = field.second.toLongLong(&ok);
        if (!ok || length < 0 || field.second.startsWith('+')
            || (lengthSeen && length != m_bodyLength))
            return fail(400, QStringLiteral("malformed Content-Length"));
        m_bodyLength = length;
        lengthSeen = true;
    }
    // A body of exactly the limit passes.
    if (m_bodyLength > m_bodyLimit)
        return fail(413,
            QStringLiteral("the request body is larger than the limit of %1 bytes")
                .arg(m_bodyLimit));
    m_wantsContinue = m_bodyLength > 0 && m_request.header("expect").toLower() == "100-continue";
    return State::Complete;
}

HttpRequest HttpRequestReader::take()
{
    HttpRequest request = std::move(m_request);
    m_request = HttpRequest();
    m_headDone = false;
    m_wantsContinue = false;
    m_bodyAdmitted = false;
    m_bodyLength = 0;
    return request;
}
