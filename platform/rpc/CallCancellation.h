#pragma once

#include "platform/rpc/krdrpc_export.h"

#include <QMutex>
#include <QSqlDatabase>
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
// finish(undo): when the cancel came first, finish returns false and the call
// undoes its work itself; otherwise a cancel that comes later still runs
// `undo`, because the caller gave up before the answer reached it.
class KRDRPC_EXPORT CallCancellation
{
public:
    using Undo = std::function<void(QSqlDatabase db)>;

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

    // Ends the call. False when it was cancelled first (then `undo` is not
    // kept: the call undoes its work itself).
    bool finish(Undo undo = {});
    // Whether a later cancel has something to undo.
    bool hasUndo() const;

    // Cancels the call: stops it while it runs, undoes it with `db` when it
    // had finished with something to undo. True when it did either.
    bool cancel(QSqlDatabase db);

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_woken;
    std::atomic<bool> m_cancelled { false };
    bool m_finished = false;
    std::function<void()> m_interrupt;
    Undo m_undo;
};

} // namespace rpc
