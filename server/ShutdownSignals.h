#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into the Qt signal received() on the thread that
// created the object, through a self-pipe: the handler only writes one byte.
// One instance at a time; the destructor restores the default handlers.
class ShutdownSignals : public QObject
{
    Q_OBJECT
public:
    explicit ShutdownSignals(
        QObject *parent = nullptr); // throws std::runtime_error when the pipe cannot be made
    ~ShutdownSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
