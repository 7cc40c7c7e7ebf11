#pragma once

#include "services/vrx/vrx_export.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QObject;

// A piece of work that a form does for the user and that nothing may disturb
// until it ends: an output command from its validation to the removal of its
// plan, a remote call, a connection attempt. Works nest; the outermost one is
// the work of the GUI thread, and everything below refers to it.
//
// While a work runs, user input to every window that was open when it started
// (the host's main window with its MDI children, a top-level form) is refused
// without a message: keys, mouse buttons, the wheel and context menus are
// dropped, so no command starts, no shortcut fires and no filter changes under
// the running work. Two requests still pass:
//   - Esc asks the work to stop (RequestCancel(Cancel::User));
//   - a close (Ctrl+F4, Ctrl+W, Ctrl+Q, the window system's close) reaches its
//     window, which decides: a report form or the host's main window asks the
//     work to stop (Cancel::Closing) and closes once it has ended.
// Windows opened after the work started (its own dialogs and message boxes)
// and the busy animation's box take their input as usual.
//
// GUI thread only.
class VRX_EXPORT FormWork
{
public:
    // Shared: a step of the running work (a remote call of a command), stopped
    // with it. Own: a work of its own inside the running one (a preview the
    // report designer asks for while the edit runs): a request of the user to
    // stop (Esc, "Cancelar") stops this work only and ends with it, while a
    // close still reaches the outer work.
    enum class Scope { Shared, Own };

    explicit FormWork(Scope scope = Scope::Shared);
    ~FormWork();
    FormWork(const FormWork &) = delete;
    FormWork &operator=(const FormWork &) = delete;

    // Why the running work was asked to stop.
    enum class Cancel {
        None, // it was not
        User, // Esc or the busy animation's "Cancelar": the user is told what stopped
        Closing, // its form or the host closes: nothing is asked or shown any more
    };

    static bool Running();
    static Cancel CancelRequested();
    static bool Cancelled() { return CancelRequested() != Cancel::None; }
    // Grows by one at every request to stop: a step that started before the
    // latest request compares it with the value it saw at its start.
    static int CancelSerial();

    // Asks the running work to stop; nothing when none runs. Closing wins over
    // User. With Closing, dialogs that the work opened and waits on (a
    // preview, a file dialog, a message) are closed as they come, and messages
    // go to the log only.
    static void RequestCancel(Cancel reason = Cancel::User);
    // Throws EAbort when the running work was asked to stop.
    static void CheckCancel();

    // Runs `action` from the event loop once no work runs any more (soon
    // after the current event when none runs), unless `context` died first.
    static void WhenIdle(QObject *context, std::function<void()> action);

    // Lets `widget` and its children take user input while a work runs (the
    // busy animation's box). Forgotten when the widget dies.
    static void TakesInputWhileWorking(QWidget *widget);

    // While a Cleanup lives (the removal of a plan, say), a request to stop
    // gives up no remote call: what a stopped work leaves is still removed.
    class VRX_EXPORT Cleanup
    {
    public:
        Cleanup();
        ~Cleanup();
        Cleanup(const Cleanup &) = delete;
        Cleanup &operator=(const Cleanup &) = delete;
    };
    static bool InCleanup();
    // For a remote call that starts now: true once a request to stop came
    // after this moment, outside any Cleanup.
    static std::function<bool()> CallCancelCheck();

private:
    QList<QPointer<QWidget>> m_blocked; // the windows this work added to the blocked ones
    Scope m_scope;
    Cancel m_outerCancel = Cancel::None; // Own: the outer work's request, given back at the end
};
