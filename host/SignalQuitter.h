#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class ShutdownSignals;
struct LastResortExit;

// Turns SIGINT and SIGTERM into an orderly end of the host, so that it shuts
// down as on a normal exit (screens closed, packages finalized, database
// closed) instead of dying in the middle, in every state: at the login
// dialog, behind a start-up error box, in the main window, under a modal
// box. After a signal every modal dialog is closed as if cancelled, and so
// is any that opens during the shutdown. A second signal, or a shutdown
// that takes longer than graceSeconds, ends the process at once; the
// instance's destruction (the orderly shutdown has ended) calls that off.
// One instance at a time (it holds the process's ShutdownSignals).
class SignalQuitter : public QObject
{
    Q_OBJECT
public:
    static constexpr int graceSeconds = 30;

    explicit SignalQuitter(QObject *parent = nullptr);
    ~SignalQuitter() override; // the default handlers come back

    bool quitting() const { return m_quitting; } // a signal has come

    // What a received signal does: `quit` at once when no screen works; while
    // one works, the work is asked to stop first (its plan is cancelled on the
    // server and removed) and `quit` runs, unless `context` died, once it has
    // ended.
    static void quitWhenIdle(QObject *context, std::function<void()> quit);

signals:
    void quitRequested(int signalNumber);

private:
    void onSignal(int signalNumber);
    static void closeModalWindows();

    ShutdownSignals *m_signals = nullptr;
    QTimer m_closer;
    bool m_quitting = false;
    std::shared_ptr<LastResortExit> m_lastResort;
};
