#include "platform/widgets/WidgetGuard.h"
#include "services/vrx/HandlerGuard.h"

// The platform's controls (mask edit, radio group) run the screen's handlers
// inside their own guard; from the moment this library is loaded, what such a
// handler lets out is reported exactly as the library's guard reports it.
namespace {

const bool reporterInstalled = [] {
    krdwidgets::setExceptionReporter(&vrx::reportHandlerException);
    return true;
}();

} // namespace
