/*
 * Carries a signal from the handler, where hardly any function may be called, into the Qt event
 * loop. onSignal() writes the signal's number into a pipe, the notifier sees the pipe become
 * readable, and readPipe() emits received() from normal code. The thread that creates the object
 * therefore needs a running event loop.
 */
#include "server/ShutdownSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

void onSignal(int signalNumber)
{
    // write() may change errno under the code that was interrupted, so it is put back.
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

ShutdownSignals::ShutdownSignals(QObject *parent)
    : QObject(parent)
{
    // Non-blocking at both ends: a full pipe cannot stall the handler, and readPipe() can read
    // until nothing is left. The pipe must exist before the handlers are set.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(
            std::string("cannot create the signal pipe: ") + std::strerror(errno));
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
    setHandler(SIGINT, onSignal);
    setHandler(SIGTERM, onSignal);
    // A client that goes away mid-answer must not end the server.
    setHandler(SIGPIPE, SIG_IGN);
}

ShutdownSignals::~ShutdownSignals()
{
    // The handlers go first, so that no signal writes to a closed descriptor.
    setHandler(SIGINT, SIG_DFL);
    setHandler(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void ShutdownSignals::readPipe()
{
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        emit received(int(static_cast<unsigned char>(byte)));
}
