#include "HandlerGuard.h"

#include "MensErro.h"
#include "MessageSink.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHandlers, "krd.handlers")

void vrx::reportHandlerException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        // The user has already seen the message that abandoned the action.
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        qCWarning(lcHandlers).noquote() << "handler failed:" << text;
        MessageSink::current().show(MessageSink::Kind::Error, text);
    } catch (...) {
        qCWarning(lcHandlers) << "handler failed with an unknown exception";
        MessageSink::current().show(MessageSink::Kind::Error, QStringLiteral("Erro inesperado."));
    }
}
