/*
 * Maps a session and request id to the cancellation of a running call, or to a cancel that came
 * too early. begin() stores a running entry and end() removes it; cancel() triggers it or leaves
 * an entry with an expiry time for begin() to find. One mutex guards the map.
 */
#include "platform/rpc/RequestRegistry.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace rpc {

namespace {

constexpr qint64 sweepInterval = 1000; // milliseconds

qint64 nowMsecs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

bool RequestRegistry::isValidId(const QString &requestId)
{
    if (requestId.isEmpty() || requestId.size() > maxIdLength)
        return false;
    for (const QChar c : requestId) {
        // Only ASCII passes, so toLatin1() in keyOf() loses nothing and two ids cannot become one
        // key.
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

// The session enters as the hash of its token: the registry keeps no token.
QByteArray RequestRegistry::keyOf(const QString &token, const QString &requestId)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256) + '/'
        + requestId.toLatin1();
}

void RequestRegistry::dropExpired(qint64 now)
{
    // The whole map is scanned at most once a second, unless it is full.
    if (now - m_lastSweep < sweepInterval && m_entries.size() < capacity)
        return;
    m_lastSweep = now;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->keptUntil != 0 && it->keptUntil <= now)
            it = m_entries.erase(it);
        else
            ++it;
    }
    // Makes room for one insertion: at 20000 entries, the one that expires soonest goes and 19999
    // stay.
    while (m_entries.size() >= capacity) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->keptUntil != 0
                && (oldest == m_entries.end() || it->keptUntil < oldest->keptUntil))
                oldest = it;
        }
        if (oldest == m_entries.end())
            break; // only running calls: they leave by themselves
        m_entries.erase(oldest);
    }
}

std::shared_ptr<CallCancellation> RequestRegistry::begin(
    const QString &token, const QString &requestId)
{
    auto fresh = std::make_shared<CallCancellation>();
    // The caller still gets a usable object, but cancel() cannot find it.
    if (token.isEmpty() || !isValidId(requestId))
        return fresh;
    const QByteArray key = keyOf(token, requestId);
    QMutexLocker lock(&m_mutex);
    dropExpired(nowMsecs());
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->keptUntil != 0)
        fresh->cancel(); // cancelled before it began: it starts cancelled
    // Replaces a remembered cancel, which is thereby used up by this one call.
    m_entries.insert(key, Entry { fresh, 0 });
    return fresh;
}

void RequestRegistry::end(const QString &token, const QString &requestId)
{
    if (token.isEmpty() || !isValidId(requestId))
        return;
    const QByteArray key = keyOf(token, requestId);
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->keptUntil == 0)
        m_entries.erase(it);
}

bool RequestRegistry::cancel(const QString &token, const QString &requestId)
{
    if (token.isEmpty() || !isValidId(requestId))
        return false;
    const QByteArray key = keyOf(token, requestId);
    std::shared_ptr<CallCancellation> cancellation;
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = nowMsecs();
        dropExpired(now);
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_entries.insert(key, Entry { std::make_shared<CallCancellation>(), now + keepMsecs });
            return false;
        }
        // A repeated early cancel changes nothing: the expiry time set by the first one stands.
        if (it->keptUntil != 0)
            return false;
        cancellation = it->cancellation;
    }
    // Runs outside the lock; the shared pointer keeps the object alive even if end() erases the
    // entry meanwhile.
    return cancellation->cancel();
}

} // namespace rpc
