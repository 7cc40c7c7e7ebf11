#pragma once

#include "services/vrx/MessageSink.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records the messages the library shows, in order, and installs itself for
// its lifetime.
class RecordingSink : public MessageSink
{
public:
    RecordingSink()
        : m_previous(MessageSink::install(this))
    { }
    ~RecordingSink() override { MessageSink::install(m_previous); }

    void show(Kind kind, const QString &text) override
    {
        kinds.append(kind);
        texts.append(text);
    }

    bool ask(const QString &text) override
    {
        questions.append(text);
        return answer;
    }

    QList<Kind> kinds;
    QStringList texts;
    QStringList questions; // asked, in order
    bool answer = true; // to every question

private:
    MessageSink *m_previous;
};
