#include "host/SignalQuitter.h"

#include "platform/process/ShutdownSignals.h"
#include "services/vrx/FormWork.h"

#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QMenu>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSignals, "krd.host.signals")
} // namespace

// The process's end after the grace time, unless called off before.
struct LastResortExit
{
    std::mutex mutex;
    std::condition_variable calledOff;
    bool off = false;

    // The detached thread holds its own reference to the state, which therefore outlives the
    // SignalQuitter if need be.
    static void start(std::shared_ptr<LastResortExit> state, int signalNumber)
    {
        // On a thread of its own: the GUI thread may be the one that is stuck.
        std::thread([state = std::move(state), signalNumber] {
            std::unique_lock lock(state->mutex);
            // The predicate covers spurious wake-ups and a call-off that came before the wait
            // began. It yields false only when the time is up with `off` still unset; SIGTERM,
            // number 15, then gives exit status 143. _exit() skips exit handlers and static
            // destructors, which could block as well.
            if (!state->calledOff.wait_for(lock, std::chrono::seconds(SignalQuitter::graceSeconds),
                    [&] { return state->off; }))
                ::_exit(128 + signalNumber);
        }).detach();
    }

    void callOff()
    {
        {
            std::lock_guard lock(mutex);
            off = true;
        }
        calledOff.notify_all();
    }
};

SignalQuitter::SignalQuitter(QObject *parent)
    : QObject(parent)
{
    try {
        m_signals = new ShutdownSignals(ShutdownSignals::Repeat::EndsProcess, this);
    } catch (const std::exception &e) {
        qCWarning(lcSignals) << e.what() << "- SIGINT and SIGTERM end the host at once";
        return;
    }
    connect(m_signals, &ShutdownSignals::received, this, &SignalQuitter::onSignal);
    // The repeated tick catches dialogs that open after the first pass, such as an error box
    // during shutdown.
    m_closer.setInterval(100);
    connect(&m_closer, &QTimer::timeout, this, &SignalQuitter::closeModalWindows);
}

SignalQuitter::~SignalQuitter()
{
    if (m_lastResort)
        m_lastResort->callOff();
}

void SignalQuitter::onSignal(int signalNumber)
{
    if (m_quitting)
        return;
    qCInfo(lcSignals) << "signal" << signalNumber << "received: shutting down";
    m_quitting = true;
    // Started before the signal is emitted, so that a slot that blocks is already covered by the
    // time limit.
    m_lastResort = std::make_shared<LastResortExit>();
    LastResortExit::start(m_lastResort, signalNumber);
    emit quitRequested(signalNumber);
    closeModalWindows();
    m_closer.start();
}

void SignalQuitter::closeModalWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Hidden windows are skipped: a dialog that is not on screen must not receive a result.
        if (!window->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->done(QDialog::Rejected);
        else if (auto *menu = qobject_cast<QMenu *>(window))
            menu->close();
    }
}

void SignalQuitter::quitWhenIdle(QObject *context, std::function<void()> quit)
{
    if (!FormWork::Running()) {
        quit();
        return;
    }
    FormWork::RequestCancel(FormWork::Cancel::Closing);
    FormWork::WhenIdle(context, std::move(quit));
}
