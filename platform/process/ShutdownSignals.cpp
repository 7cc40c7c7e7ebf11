/*
 * Carries signals from the handler to the Qt event loop: onSignal writes the number into a pipe,
 * the notifier wakes readPipe, and readPipe emits received. The pipe and counter are file-level
 * state because a signal handler gets no object pointer.
 */
#include "platform/process/ShutdownSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };
std::atomic<bool> repeatEndsProcess { false };
std::atomic<int> signalsReceived { 0 };

// Only async-signal-safe work here: the event loop reads the number later.
extern "C" void onSignal(int signalNumber)
{
    // fetch_add returns the earlier count, so the first signal sees 0 and passes. A second one, of
    // either kind, sees 1; SIGINT (2) then exits with 130.
    if (signalsReceived.fetch_add(1) > 0 && repeatEndsProcess)
        ::_exit(128 + signalNumber);
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

ShutdownSignals::ShutdownSignals(Repeat repeat, QObject *parent)
    : QObject(parent)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(
            std::string("cannot create the signal pipe: ") + std::strerror(errno));
    signalsReceived = 0;
    repeatEndsProcess = repeat == Repeat::EndsProcess;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
    // Handlers go in last, when the pipe and flags are ready.
    setHandler(SIGINT, onSignal);
    setHandler(SIGTERM, onSignal);
}

ShutdownSignals::~ShutdownSignals()
{
    // Handlers go first, so none writes to a closed pipe.
    setHandler(SIGINT, SIG_DFL);
    setHandler(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void ShutdownSignals::ignoreBrokenPipe()
{
    setHandler(SIGPIPE, SIG_IGN);
}

void ShutdownSignals::readPipe()
{
    char byte = 0;
    // Drains the pipe; being non-blocking, it ends the loop when empty.
    while (::read(signalPipe[0], &byte, 1) == 1)
        emit received(int(static_cast<unsigned char>(byte)));
}
