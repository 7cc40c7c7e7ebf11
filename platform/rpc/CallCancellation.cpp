/*
 * One mutex orders cancel(), finish() and the installing of an interrupt, so whichever of cancel()
 * and finish() takes it first decides how the call ends.
 */
#include "platform/rpc/CallCancellation.h"

#include <QDeadlineTimer>

namespace rpc {

void CallCancellation::check() const
{
    if (isCancelled())
        throw CallCancelled();
}

bool CallCancellation::waitFor(int msecs) const
{
    QDeadlineTimer deadline(msecs);
    QMutexLocker lock(&m_mutex);
    // cancel() sets the flag under this mutex, so its wake-up cannot slip in between the test and
    // the wait. The loop absorbs spurious wake-ups.
    while (!isCancelled() && !deadline.hasExpired())
        m_woken.wait(&m_mutex, deadline);
    return isCancelled();
}

CallCancellation::Interrupt::Interrupt(
    CallCancellation &cancellation, std::function<void()> interrupt)
    : m_cancellation(cancellation)
{
    QMutexLocker lock(&m_cancellation.m_mutex);
    if (m_cancellation.isCancelled())
        interrupt();
    m_cancellation.m_interrupt = std::move(interrupt);
}

CallCancellation::Interrupt::~Interrupt()
{
    // Waits for an interrupt that is still running, so its target may be destroyed afterwards.
    QMutexLocker lock(&m_cancellation.m_mutex);
    m_cancellation.m_interrupt = nullptr;
}

bool CallCancellation::finish()
{
    QMutexLocker lock(&m_mutex);
    m_finished = true;
    return !isCancelled();
}

bool CallCancellation::cancel()
{
    QMutexLocker lock(&m_mutex);
    if (m_finished)
        return false;
    const bool first = !m_cancelled.exchange(true, std::memory_order_acq_rel);
    // Under the lock: the interrupt's target lives while it is installed.
    if (first && m_interrupt)
        m_interrupt();
    m_woken.wakeAll();
    return true;
}

} // namespace rpc
