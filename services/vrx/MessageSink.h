#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

// Where the library's user messages go: the host installs one that shows modal
// message boxes; tests install a recorder. Library, server and database code
// never open a message box themselves.
class VRX_EXPORT MessageSink
{
public:
    enum class Kind { Error, Warning, Information };

    virtual ~MessageSink();
    virtual void show(Kind kind, const QString &text) = 0;
    // A question answered yes (go on) or no. By default it is shown as a
    // warning and the answer is yes: a run without a screen warns and goes on.
    virtual bool ask(const QString &text);

    // The installed sink; without one, and while the running FormWork stops
    // because its form or the host closes, messages go to the log.
    static MessageSink &current();
    // Shows `text` through current() with the busy animation out of sight
    // meanwhile (BusyAnimationHidden): the way the library's messages go.
    static void tell(Kind kind, const QString &text);
    // Asks `text` through current() the same way.
    static bool question(const QString &text);
    // Installs `sink` (not owned; nullptr restores the log). Returns the previous one.
    static MessageSink *install(MessageSink *sink);
};
