#pragma once

#include "platform/rpc/krdrpc_export.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <stdexcept>

namespace rpc {

// Thrown by CallCancellation::check() inside a call that was cancelled.
class KRDRPC_EXPORT CallCancelled : public std::runtime_error
{
public:
    CallCancelled()
        : std::runtime_error("the call was cancelled")
    { }
};

// The cancellation of one call, shared by the worker thread that runs it and
// the Server.Cancel of the same session that may stop it. Thread-safe.
//
// A call that can be stopped checks isCancelled() or check() between its
// steps and inside its long loops, and installs an Interrupt while it waits
// on something a cancel can break (a statement of its database engine). A
// call that leaves something behind (a plan in the work tables) ends with
// finish(): when the cancel came first, finish returns false and the call
// undoes its work itself. What a cancel that comes later must undo is the
// module's to keep (a plan's in the database, see SharedPlanRequests).
class KRDRPC_EXPORT CallCancellation
{
public:
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Throws CallCancelled once the call was cancelled.
    void check() const;
    // Waits `msecs` milliseconds or until the call is cancelled; true when it was.
    bool waitFor(int msecs) const;

    // Runs `interrupt` on the cancelling thread if a cancel comes while it is
    // installed (and at once when the call is already cancelled).
    class KRDRPC_EXPORT Interrupt
    {
    public:
        Interrupt(CallCancellation &cancellation, std::function<void()> interrupt);
        ~Interrupt();
        Interrupt(const Interrupt &) = delete;
        Interrupt &operator=(const Interrupt &) = delete;

    private:
        CallCancellation &m_cancellation;
    };

    // Ends the call. False when it was cancelled first (then the call undoes
    // its work itself).
    bool finish();

    // Stops the call while it runs; true when it did (false once it ended).
    bool cancel();

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_woken;
    std::atomic<bool> m_cancelled { false };
    bool m_finished = false;
    std::function<void()> m_interrupt;
};

} // namespace rpc
