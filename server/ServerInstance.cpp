#include "server/ServerInstance.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>

QString serverInstanceName()
{
    static const QString name = [] {
        const QString random = QString::number(QRandomGenerator::system()->generate(), 16);
        const QString tail
            = QStringLiteral(":%1:%2").arg(QCoreApplication::applicationPid()).arg(random);
        return QSysInfo::machineHostName().left(80 - int(tail.size())) + tail;
    }();
    return name;
}
