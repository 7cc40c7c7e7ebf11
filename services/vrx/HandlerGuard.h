#pragma once

#include "platform/widgets/WidgetGuard.h"
#include "services/vrx/vrx_export.h"

#include <exception>

namespace vrx {

// Reports an exception that reached a handler entry: EAbort silently, any other
// as the platform's normal error report (an error message through the sink).
VRX_EXPORT void reportHandlerException(std::exception_ptr error);

// Runs one handler that Qt calls (slot, event override, timer) so that no
// exception ever crosses Qt's event loop:
//     connect(button, &QPushButton::clicked, this, [this] { vrx::guard([&] { sbtPrintClick(this);
//     }); });
// Returns true when the handler finished normally. It is the controls' own
// guard: once this library is loaded, both report through
// reportHandlerException.
using krdwidgets::guard;

} // namespace vrx
