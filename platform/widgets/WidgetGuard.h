#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <exception>
#include <utility>

namespace krdwidgets {

// Receives an exception that a screen handler let out of a control's event.
using ExceptionReporter = void (*)(std::exception_ptr error);

// Installs the reporter of handler exceptions; the in-house client library
// installs its own when it is loaded. nullptr restores the default, which
// logs the exception.
KRDWIDGETS_EXPORT void setExceptionReporter(ExceptionReporter reporter);
KRDWIDGETS_EXPORT void reportException(std::exception_ptr error);

// Runs a screen handler from an entry point that Qt calls (slot, event
// override), so that no exception crosses Qt's event loop. Returns true when
// the handler finished normally.
template <typename Handler> bool guard(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

} // namespace krdwidgets
