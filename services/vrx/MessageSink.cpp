#include "services/vrx/MessageSink.h"

#include "services/vrx/BusyAnimation.h"
#include "services/vrx/FormWork.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcMessages, "krd.messages")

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

// A work that stops because its form or the host closes asks nothing more:
// what it would say goes to the log.
MessageSink &MessageSink::current()
{
    if (FormWork::CancelRequested() == FormWork::Cancel::Closing)
        return logSink;
    return installedSink ? *installedSink : logSink;
}

void MessageSink::tell(Kind kind, const QString &text)
{
    const BusyAnimationHidden hidden;
    current().show(kind, text);
}

bool MessageSink::ask(const QString &text)
{
    show(Kind::Warning, text);
    return true;
}

bool MessageSink::question(const QString &text)
{
    const BusyAnimationHidden hidden;
    return current().ask(text);
}

MessageSink *MessageSink::install(MessageSink *sink)
{
    MessageSink *previous = installedSink;
    installedSink = sink;
    return previous;
}
