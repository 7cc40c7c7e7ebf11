#include "services/vrx/MessageSink.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessages, "krd.messages")

namespace {

class LogSink : public MessageSink
{
public:
    void show(Kind kind, const QString &text) override
    {
        if (kind == Kind::Information)
            qCInfo(lcMessages).noquote() << text;
        else
            qCWarning(lcMessages).noquote() << text;
    }
};

LogSink logSink;
MessageSink *installedSink = nullptr;

} // namespace

MessageSink::~MessageSink() = default;

MessageSink &MessageSink::current()
{
    return installedSink ? *installedSink : logSink;
}

MessageSink *MessageSink::install(MessageSink *sink)
{
    MessageSink *previous = installedSink;
    installedSink = sink;
    return previous;
}
