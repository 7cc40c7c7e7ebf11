#include "host/SignalQuitter.h"

#include "services/vrx/FormWork.h"

#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QMenu>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "krd.host.signals")

namespace {

int signalPipe[2] = { -1, -1 };
std::atomic<int> signalsReceived { 0 };

// Only async-signal-safe work here: the event loop reads the number later.
// A second signal means the orderly way is not wanted or is stuck.
extern "C" void onSignal(int signalNumber)
{
    if (signalsReceived.fetch_add(1) > 0)
        ::_exit(128 + signalNumber);
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &number, 1);
}

} // namespace

SignalQuitter::SignalQuitter(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        qCWarning(lcSignals) << "no signal pipe; SIGINT and SIGTERM end the host at once";
        return;
    }
    signalsReceived = 0;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuitter::readSignal);
    m_closer.setInterval(100);
    connect(&m_closer, &QTimer::timeout, this, &SignalQuitter::closeModalWindows);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

SignalQuitter::~SignalQuitter()
{
    if (!m_notifier)
        return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void SignalQuitter::readSignal()
{
    unsigned char number = 0;
    if (::read(signalPipe[1], &number, 1) != 1 || m_quitting)
        return;
    qCInfo(lcSignals) << "signal" << number << "received: shutting down";
    m_quitting = true;
    // The last resort, on a thread of its own: the GUI thread may be the one
    // that is stuck.
    std::thread([number] {
        std::this_thread::sleep_for(std::chrono::seconds(graceSeconds));
        ::_exit(128 + number);
    }).detach();
    emit quitRequested(number);
    closeModalWindows();
    m_closer.start();
}

void SignalQuitter::closeModalWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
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
