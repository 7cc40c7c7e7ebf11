#pragma once

#include "platform/rpc/CallCancellation.h"
#include "platform/rpc/krdrpc_export.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

namespace rpc {

// The calls that a Server.Cancel can reach, by session and request id (the
// "X-Request-Id" a client sends with each call). A session reaches only its
// own calls. Thread-safe.
//
// A call is known from begin() to end(); a cancel that comes before its
// call began is remembered for keepMsecs, so that the call starts cancelled.
// At most `capacity` entries are kept; the oldest go first.
class KRDRPC_EXPORT RequestRegistry
{
public:
    static constexpr qint64 keepMsecs = 60 * 60 * 1000;
    static constexpr int capacity = 20000;

    // The longest request id taken; a longer one, or one with other than
    // letters, digits, '-' and '_', is not registered.
    static constexpr int maxIdLength = 64;
    static bool isValidId(const QString &requestId);

    std::shared_ptr<CallCancellation> begin(const QString &token, const QString &requestId);
    void end(const QString &token, const QString &requestId);
    // True when a call of this session and id was stopped.
    bool cancel(const QString &token, const QString &requestId);

private:
    struct Entry
    {
        std::shared_ptr<CallCancellation> cancellation;
        qint64 keptUntil = 0; // ms since the epoch; 0 for a call that runs
    };
    static QByteArray keyOf(const QString &token, const QString &requestId);
    void dropExpired(qint64 now);

    QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    qint64 m_lastSweep = 0;
};

} // namespace rpc
