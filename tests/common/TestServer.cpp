#include "tests/common/TestServer.h"

#include "tests/common/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {
const QByteArray listeningPrefix = "krd-server listening on ";
}

TestServer::TestServer(
    const QString &databaseUrl, const QStringList &extraArguments, Modules modules)
    : m_databaseUrl(databaseUrl)
    , m_extraArguments(extraArguments)
    , m_modules(modules)
{ }

TestServer::~TestServer()
{
    if (isRunning())
        stop();
}

QString TestServer::stderrText() const
{
    QFile log(m_logDir.filePath(QStringLiteral("stderr.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

bool TestServer::start(int waitMsecs)
{
    const QString program
        = QDir(TestPaths::binDir())
              .filePath(m_modules == Modules::Hosted ? QStringLiteral("krd-server")
                                                     : QStringLiteral("krd-test-server"));
    QStringList arguments { QStringLiteral("--db"), m_databaseUrl, QStringLiteral("--listen"),
        QStringLiteral("127.0.0.1:0") };
    if (m_modules == Modules::WithTestScreens)
        arguments << QStringLiteral("--test-screens");
    arguments += m_extraArguments;
    // A file, not a pipe: a test that does not spin an event loop must not
    // block the server on a full stderr pipe.
    m_process.setStandardErrorFile(m_logDir.filePath(QStringLiteral("stderr.log")));
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(waitMsecs)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return false;
    }

    QByteArray output;
    QDeadlineTimer deadline(waitMsecs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
        const qsizetype start = output.indexOf(listeningPrefix);
        const qsizetype end = start < 0 ? -1 : output.indexOf('\n', start);
        if (end < 0)
            continue;
        const QString address = QString::fromUtf8(
            output.mid(start + listeningPrefix.size(), end - start - listeningPrefix.size()));
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        m_host = address.left(colon);
        m_port = quint16(address.mid(colon + 1).toUInt());
        return true;
    }
    const bool running = m_process.state() == QProcess::Running;
    if (running)
        stop();
    m_failure = QStringLiteral("krd-server %1 (%2); its stdout:\n%3\nits stderr:\n%4")
                    .arg(running ? QStringLiteral("did not report listening in time")
                                 : QStringLiteral("ended with code %1").arg(m_process.exitCode()),
                        arguments.join(QLatin1Char(' ')), QString::fromUtf8(output), stderrText());
    return false;
}

QString TestServer::address() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

qint64 TestServer::processId() const
{
    return m_process.processId();
}

bool TestServer::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

int TestServer::stop(int waitMsecs)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    // A process that dies of SIGTERM itself, having no handler for it, counts as crashed and gives
    // -1 below.
    m_process.terminate();
    if (!m_process.waitForFinished(waitMsecs)) {
        m_process.kill();
        m_process.waitForFinished(waitMsecs);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int TestServer::waitForExit(int waitMsecs)
{
    // A timeout leaves the process running; stop() or the destructor can still end it.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(waitMsecs))
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}
