#include "services/vrx/HandlerGuard.h"

#include "services/vrx/MensErro.h"
#include "services/vrx/MessageSink.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcHandlers, "krd.handlers")

// The guard is noexcept: a sink that fails while reporting must not end the
// program, so its failure is only logged.
void showError(const QString &text)
{
    try {
        MessageSink::tell(MessageSink::Kind::Error, text);
    } catch (...) {
        qCCritical(lcHandlers).noquote() << "the message sink failed to show:" << text;
    }
}

} // namespace

void vrx::reportHandlerException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        // The user has already seen the message that abandoned the action.
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        qCWarning(lcHandlers).noquote() << "handler failed:" << text;
        showError(text);
    } catch (...) {
        qCWarning(lcHandlers) << "handler failed with an unknown exception";
        showError(QStringLiteral("Erro inesperado."));
    }
}
