#pragma once

#include "services/vrx/MessageSink.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// Records the messages shown, in order, with the widget that had the
// keyboard focus when each was shown; installs itself for its lifetime.
class FocusRecordingSink : public MessageSink
{
public:
    FocusRecordingSink()
        : m_previous(MessageSink::install(this))
    { }
    ~FocusRecordingSink() override { MessageSink::install(m_previous); }

    void show(Kind, const QString &text) override
    {
        texts.append(text);
        focusAtMessage.append(QApplication::focusWidget());
    }

    bool ask(const QString &text) override
    {
        questions.append(text);
        return answer;
    }

    QStringList texts;
    QList<QPointer<QWidget>> focusAtMessage;
    QStringList questions; // asked, in order
    bool answer = true; // to every question

private:
    MessageSink *m_previous;
};

// True when `focused` is `control` or inside it (a date editor focuses its edit).
inline bool focusIsOn(const QWidget *control, const QWidget *focused)
{
    return control && focused && (control == focused || control->isAncestorOf(focused));
}
