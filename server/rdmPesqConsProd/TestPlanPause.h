#pragma once

namespace rpc {
class CallCancellation;
}

// A stop of every consumption plan at its stages, for tests only
// (--test-plan-pauses): a test acts on a plan it knows stands at a stage
// instead of guessing how long the plan takes to get there. At each stage
// the plan logs "test pause: plan stands at STAGE" and waits until it is
// cancelled or the server receives SIGUSR1, which lets go every plan that
// stands then.
namespace TestPlanPause {

// After the plan read its inputs, before it sums them.
inline constexpr const char *afterReading = "read";
// Inside the write transaction, before the commit.
inline constexpr const char *beforeCommit = "written";

// Installs the SIGUSR1 handler; called once when the server starts.
void enable();
// Waits at `stage` until `cancellation` (may be null) is cancelled or a
// SIGUSR1 comes.
void standAt(const char *stage, const rpc::CallCancellation *cancellation);

} // namespace TestPlanPause
