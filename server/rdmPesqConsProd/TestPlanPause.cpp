#include "server/rdmPesqConsProd/TestPlanPause.h"

#include "platform/rpc/CallCancellation.h"
#include "server/ServerLog.h"

#include <QThread>
#include <atomic>
#include <signal.h>

namespace {

// How often a standing plan looks for its release.
constexpr int pollMs = 20;

// Counts the SIGUSR1 received; a plan goes on once it changed.
std::atomic<unsigned> releases { 0 };
static_assert(std::atomic<unsigned>::is_always_lock_free, "changed in a signal handler");

void release(int)
{
    releases.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void TestPlanPause::enable()
{
    struct sigaction action = {};
    action.sa_handler = &release;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void TestPlanPause::standAt(const char *stage, const rpc::CallCancellation *cancellation)
{
    // Read before the line is logged: a release sent once the test saw the
    // line always lets this plan go.
    const unsigned entered = releases.load();
    qCInfo(lcServer).noquote() << "test pause: plan stands at" << stage;
    while (releases.load() == entered) {
        if (!cancellation)
            QThread::msleep(pollMs);
        else if (cancellation->waitFor(pollMs))
            return;
    }
}
