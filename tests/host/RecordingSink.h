#pragma once

#include <MessageSink.h>
#include <QList>
#include <QPair>

// A message sink for tests: keeps every message instead of showing it, and
// puts back the previous sink when it goes.
class RecordingSink : public MessageSink
{
public:
    RecordingSink() { m_previous = MessageSink::install(this); }
    ~RecordingSink() override { MessageSink::install(m_previous); }

    void show(Kind kind, const QString &text) override { messages << qMakePair(kind, text); }
    QStringList texts() const
    {
        QStringList result;
        for (const auto &message : messages)
            result << message.second;
        return result;
    }

    QList<QPair<Kind, QString>> messages;

private:
    MessageSink *m_previous = nullptr;
};
