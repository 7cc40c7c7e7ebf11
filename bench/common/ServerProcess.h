#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A krd-server started for the benchmark: `program` --db URL --listen
// 127.0.0.1:0, on a free loopback port. Stopped (SIGTERM, then a kill) by
// stop() or the destructor.
class ServerProcess
{
public:
    ServerProcess(const QString &program, const QString &databaseUrl);
    ~ServerProcess();

    // Waits for the "listening" line. Throws std::runtime_error with the
    // server's stderr when it does not come up within `waitMsecs`.
    void start(int waitMsecs = 30000);
    void stop();

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    // What the server logged so far.
    QString errors() const;
    // The server's peak resident memory (VmHWM) in bytes; 0 when unknown.
    qint64 peakMemory() const;

private:
    QString m_program;
    QString m_databaseUrl;
    QTemporaryDir m_logDir;
    QProcess m_process;
    QString m_host;
    quint16 m_port = 0;
};
