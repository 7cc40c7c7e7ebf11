/*
 * Builds this process's name once and reads such names back to test whether their process has
 * ended.
 */
#include "server/ServerInstance.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QSysInfo>
#include <cerrno>
#include <signal.h>

QString serverInstanceName()
{
    static const QString name = [] {
        const QString random = QString::number(QRandomGenerator::system()->generate(), 16);
        const QString tail
            = QStringLiteral(":%1:%2").arg(QCoreApplication::applicationPid()).arg(random);
        // Only the host is cut, so the process id and random part stay whole: a tail of 14
        // characters leaves the host 66.
        return QSysInfo::machineHostName().left(80 - int(tail.size())) + tail;
    }();
    return name;
}

bool serverInstanceGone(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char(':'));
    if (parts.size() < 3 || name == serverInstanceName())
        return false;
    const QString host = parts.mid(0, parts.size() - 2).join(QLatin1Char(':'));
    bool isNumber = false;
    const qint64 pid = parts.at(parts.size() - 2).toLongLong(&isNumber);
    // The name may hold a cut host, so only that many characters are compared.
    if (!isNumber || pid <= 0 || host != QSysInfo::machineHostName().left(host.size()))
        return false;
    // Signal 0 only probes. A process that exists but may not be signalled gives EPERM and counts
    // as running.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}
