#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into the Qt signal received() on the thread that
// created the object, through a self-pipe: the handler itself only writes
// one byte. With Repeat::EndsProcess a second signal ends the process at
// once (exit code 128 + the signal), for when the orderly way is stuck or
// not wanted. One instance per process; the destructor restores the default
// handlers.
class ShutdownSignals : public QObject
{
    Q_OBJECT
public:
    enum class Repeat {
        Delivered, // every signal is delivered
        EndsProcess, // the first is delivered, a second one ends the process
    };

    // Throws std::runtime_error when the pipe cannot be made.
    explicit ShutdownSignals(Repeat repeat = Repeat::Delivered, QObject *parent = nullptr);
    ~ShutdownSignals() override;

    // A peer that goes away mid-write must not end a server: SIGPIPE ignored.
    static void ignoreBrokenPipe();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
