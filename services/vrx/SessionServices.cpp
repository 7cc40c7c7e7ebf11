/*
 * Holds the process-wide session pointer that install() swaps and current() hands out by
 * reference.
 */
#include "services/vrx/SessionServices.h"

#include <stdexcept>

namespace {
// Not owned: an installed session must stay alive until another one, or nullptr, replaces it.
SessionServices *installedSession = nullptr;
}

SessionServices::~SessionServices() = default;

SessionServices &SessionServices::current()
{
    if (!installedSession)
        throw std::logic_error("no session installed: the host (or the test) must install one");
    return *installedSession;
}

SessionServices *SessionServices::install(SessionServices *session)
{
    // The old pointer is saved before the overwrite, so a caller can install it again later.
    SessionServices *previous = installedSession;
    installedSession = session;
    return previous;
}
