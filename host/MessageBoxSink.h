#pragma once

#include "services/vrx/MessageSink.h"

#include <QPointer>
#include <QWidget>

// The host's message sink: every library message is a modal message box over
// the main window (when there is one), titled with the application's name.
class MessageBoxSink : public MessageSink
{
public:
    void setParentWindow(QWidget *window) { m_parent = window; }
    void show(Kind kind, const QString &text) override;
    bool ask(const QString &text) override; // "Sim" / "Não", "Sim" the default

private:
    QPointer<QWidget> m_parent;
};
