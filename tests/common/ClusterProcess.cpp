/*
 * Runs the cluster script as a child process and learns from its standard output where the cluster
 * listens. start() passes the database, the server count and a temporary folder as arguments, then
 * reads until the ready line gives the port and the certificate. That folder also holds the
 * script's error output and the server logs, so both stay readable as long as this object lives. A
 * failed wait and the destructor both end in stop().
 */
#include "tests/common/ClusterProcess.h"

#include "tests/common/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

bool ClusterProcess::haproxyInstalled()
{
    // The sbin folders are often missing from a user's PATH, so they are searched second; start()
    // appends the same two for the script.
    const QStringList places { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin") };
    return !QStandardPaths::findExecutable(QStringLiteral("haproxy")).isEmpty()
        || !QStandardPaths::findExecutable(QStringLiteral("haproxy"), places).isEmpty();
}

ClusterProcess::ClusterProcess(
    const QString &databaseUrl, int servers, const QStringList &serverArguments)
    : m_databaseUrl(databaseUrl)
    , m_servers(servers)
    , m_serverArguments(serverArguments)
{ }

ClusterProcess::~ClusterProcess()
{
    stop();
}

QString ClusterProcess::serverLog(int index) const
{
    // The index counts from 0 but the file names from 1, so index 0 reads server-1.log. A log that
    // cannot be opened gives an empty string.
    QFile log(m_dir.filePath(QStringLiteral("server-%1.log").arg(index + 1)));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

bool ClusterProcess::start(int waitMsecs)
{
    const QString script
        = QDir(TestPaths::sourceDir()).filePath(QStringLiteral("deploy/run-cluster.sh"));
    QStringList arguments { QStringLiteral("--servers"), QString::number(m_servers),
        QStringLiteral("--pg"), m_databaseUrl, QStringLiteral("--dir"), m_dir.path(),
        QStringLiteral("--bin"), TestPaths::binDir() };
    if (!m_serverArguments.isEmpty())
        arguments << QStringLiteral("--") << m_serverArguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
        environment.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin:/usr/local/sbin"));
    m_process.setProcessEnvironment(environment);
    // Kept out of standard output, which is parsed below, and quoted in the failure text.
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("run-cluster.err")));
    m_process.start(script, arguments);
    if (!m_process.waitForStarted(waitMsecs)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(script, m_process.errorString());
        return false;
    }

    static const QRegularExpression serverLine(
        QStringLiteral(R"(^server \d+: pid (\d+) at (\S+)$)"));
    static const QRegularExpression readyLine(
        QStringLiteral(R"(^ready: https://127\.0\.0\.1:(\d+) ca=(\S+)$)"));
    QByteArray output;
    // This deadline starts only after the process has started, so the two waits together can take
    // up to twice waitMsecs.
    QDeadlineTimer deadline(waitMsecs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
        // The output accumulates and is parsed from its beginning after every read; without
        // clearing, servers found in an earlier pass would be listed twice.
        m_serverPids.clear();
        m_serverAddresses.clear();
        for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
            if (const auto match = serverLine.match(line); match.hasMatch()) {
                m_serverPids.append(match.captured(1).toLongLong());
                m_serverAddresses.append(match.captured(2));
            } else if (const auto ready = readyLine.match(line); ready.hasMatch()) {
                m_port = quint16(ready.captured(1).toUInt());
                m_caFile = ready.captured(2);
                return true;
            }
        }
    }
    // Reached when the deadline passed or the script ended by itself. The message must be built
    // before stop(), which would change the state it reports.
    QFile errors(m_dir.filePath(QStringLiteral("run-cluster.err")));
    errors.open(QIODevice::ReadOnly);
    m_failure
        = QStringLiteral("run-cluster.sh did not get ready (%1); its output:\n%2\nits errors:\n%3")
              .arg(m_process.state() == QProcess::Running ? QStringLiteral("still running")
                                                          : QStringLiteral("ended"),
                  QString::fromUtf8(output), QString::fromUtf8(errors.readAll()));
    stop();
    return false;
}

void ClusterProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // terminate() lets the script shut down its processes, so it gets 30 seconds before kill(),
    // which leaves it no chance to do so.
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
