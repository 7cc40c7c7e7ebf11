#include "services/vrx/MensErro.h"

#include "services/vrx/MessageSink.h"

void MensErro(const QString &text, bool abort)
{
    MessageSink::current().show(MessageSink::Kind::Error, text);
    if (abort)
        throw EAbort();
}
