/*
 * Shows the text before throwing, so whoever catches EAbort can stay silent.
 */
#include "services/vrx/MensErro.h"

#include "services/vrx/MessageSink.h"

void MensErro(const QString &text, bool abort)
{
    MessageSink::tell(MessageSink::Kind::Error, text);
    if (abort)
        throw EAbort();
}
