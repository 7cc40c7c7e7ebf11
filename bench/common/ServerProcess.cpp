/*
 * Runs the server as a child process and learns its address from its standard output. start()
 * passes port 0, so the system picks the port and the host and port hold real values only after it
 * returns. Standard error goes to a file that errors() can read at any time.
 */
#include "bench/common/ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <stdexcept>

ServerProcess::ServerProcess(const QString &program, const QString &databaseUrl)
    : m_program(program)
    , m_databaseUrl(databaseUrl)
{ }

ServerProcess::~ServerProcess()
{
    stop();
}

void ServerProcess::start(int waitMsecs)
{
    m_process.setStandardErrorFile(m_logDir.filePath(QStringLiteral("stderr.log")));
    m_process.start(m_program,
        { QStringLiteral("--db"), m_databaseUrl, QStringLiteral("--listen"),
            QStringLiteral("127.0.0.1:0") });
    const QByteArray prefix = "krd-server listening on ";
    QByteArray output;
    QDeadlineTimer deadline(waitMsecs);
    // Once the process runs, waitForStarted returns at once. A failed start, an early exit or the
    // deadline ends the loop and leads to the throw below.
    while (m_process.waitForStarted(1000) && !deadline.hasExpired()
        && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
        const qsizetype at = output.indexOf(prefix);
        const qsizetype end = at < 0 ? -1 : output.indexOf('\n', at);
        if (end < 0)
            continue;
        const QString address
            = QString::fromUtf8(output.mid(at + prefix.size(), end - at - prefix.size()));
        m_host = address.section(QLatin1Char(':'), 0, 0);
        m_port = quint16(address.section(QLatin1Char(':'), 1).toUInt());
        return;
    }
    stop();
    throw std::runtime_error(QStringLiteral("%1 did not come up: %2 %3")
                                 .arg(m_program, m_process.errorString(), errors())
                                 .toStdString());
}

QString ServerProcess::errors() const
{
    QFile log(m_logDir.filePath(QStringLiteral("stderr.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

qint64 ServerProcess::peakMemory() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel reports kB: "VmHWM: 20480 kB" becomes 20480 * 1024 = 20971520 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
