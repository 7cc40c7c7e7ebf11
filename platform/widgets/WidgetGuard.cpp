#include "platform/widgets/WidgetGuard.h"

#include <QLoggingCategory>
#include <atomic>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcWidgetHandlers, "krd.widgets.handlers")

std::atomic<krdwidgets::ExceptionReporter> installedReporter { nullptr };

void logException(std::exception_ptr error)
{
    try {
        // Rethrowing is how the type and text are read from an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCWarning(lcWidgetHandlers) << "handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcWidgetHandlers) << "handler failed with an unknown exception";
    }
}

} // namespace

void krdwidgets::setExceptionReporter(ExceptionReporter reporter)
{
    installedReporter.store(reporter);
}

void krdwidgets::reportException(std::exception_ptr error)
{
    // Loaded once, so the pointer tested is the one called.
    const ExceptionReporter reporter = installedReporter.load();
    try {
        if (reporter)
            reporter(error);
        else
            logException(error);
    } catch (...) {
        // A reporter that fails must not let the exception reach Qt.
        logException(std::current_exception());
    }
}
