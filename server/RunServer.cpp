#include "server/RunServer.h"

#include "platform/data/DatabaseUrl.h"
#include "platform/process/ServiceNotify.h"
#include "platform/process/ShutdownSignals.h"
#include "server/HttpRpcServer.h"
#include "server/PurgeSchedule.h"
#include "server/ServerInstance.h"
#include "server/ServerLog.h"
#include "server/ServerOptions.h"
#include "server/SessionAuthenticator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlDatabase>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

int failStart(const QString &message, int code)
{
    std::fprintf(stderr, "krd-server: %s\n", qPrintable(message));
    return code;
}

// Opens and closes one connection, so that a wrong URL is reported at start
// rather than at the first call.
QString checkDatabase(const DatabaseUrl &url)
{
    // SQLite by default creates a missing file on opening, so a mistyped path would otherwise pass
    // as an empty database.
    if (url.engine() == DatabaseUrl::Engine::SQLite && !QFileInfo::exists(url.path()))
        return QStringLiteral("the database file %1 does not exist (create it with krd-db init)")
            .arg(url.path());
    const QString name = QStringLiteral("krd-server-check");
    try {
        // The handle is a temporary, gone by the end of the statement, so removeDatabase below
        // finds no copy in use.
        url.open(name).close();
    } catch (const std::exception &e) {
        QSqlDatabase::removeDatabase(name);
        return QString::fromUtf8(e.what());
    }
    QSqlDatabase::removeDatabase(name);
    return QString();
}

QString listenAddress(const QString &host, quint16 port)
{
    // An IPv6 host needs brackets to set its colons apart from the port: ::1 with 8080 gives
    // [::1]:8080.
    return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                           : QStringLiteral("%1:%2").arg(host).arg(port);
}

// A service manager that started the server (systemd's Type=notify) learns
// when it takes calls and when it stops; a failure to tell it is logged only.
void notifyServiceManager(const QByteArray &state)
{
    QByteArray error;
    if (ServiceNotify::send(state, &error) == ServiceNotify::Result::Failed)
        qCWarning(lcServer).noquote() << QString::fromUtf8(error);
}

} // namespace

int runServer(int argc, char *argv[], const QList<ServerModule> &modules)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krd-server"));

    ServerOptions options;
    QString error;
    QList<ModuleOptions> moduleOptions;
    for (const ServerModule &module : modules)
        moduleOptions.append(module.options);
    if (!ServerOptions::parse(app.arguments(), &options, &error, moduleOptions))
        return failStart(error + QStringLiteral(" (see --help)"), 2);
    const DatabaseUrl &url = options.database;
    error = checkDatabase(url);
    if (!error.isEmpty())
        return failStart(error, 1);

    rpc::Dispatcher dispatcher;
    LoginThrottle::Policy throttle;
    throttle.lockAfter = options.loginLockAfter;
    throttle.addressLockAfter = 3 * options.loginLockAfter;
    throttle.lockMinutes = options.loginLockMinutes;
    dispatcher.setAuthenticator(
        std::make_shared<SessionAuthenticator>(options.sessionIdleHours, throttle));
    const int idleHours = options.sessionIdleHours;
    QList<PurgeJob> purgeJobs { { QStringLiteral("expired sessions"),
                                    [idleHours](QSqlDatabase db, int) {
                                        return SessionAuthenticator::purgeExpired(db, idleHours);
                                    } },
        { QStringLiteral("stale counts of failed logins"),
            [](QSqlDatabase db, int) { return LoginThrottle::purgeStale(db); } },
        { QStringLiteral("unused device cookies"),
            [](QSqlDatabase db, int) { return SessionAuthenticator::purgeDevices(db); } } };
    for (const ServerModule &module : modules) {
        module.registerMethods(dispatcher, options);
        purgeJobs += module.purgeJobs;
    }
    PurgeSchedule purgeSchedule(url, serverInstanceName(), options.purgeHours, purgeJobs);
    purgeSchedule.start();

    HttpRpcServer::Settings settings;
    settings.workers = options.workers;
    settings.bodyLimit = options.bodyLimit;
    settings.keepAliveSeconds = options.keepAliveSeconds;
    settings.requestTimeoutSeconds = options.requestTimeoutSeconds;
    settings.maxConnections = options.maxConnections;
    settings.memoryBudget = options.memoryBudgetMb * 1024 * 1024;
    settings.databaseWaitMs = options.databaseWaitSeconds * 1000;
    settings.tlsCertificate = options.tlsCertificate;
    settings.tlsKey = options.tlsKey;
    for (const QString &proxy : options.trustedProxies)
        settings.trustedProxies.append(QHostAddress(proxy));
    HttpRpcServer server(dispatcher, url, settings);
    quint16 port = 0;
    try {
        port = server.bind(options.listenHost, options.listenPort);
    } catch (const std::exception &e) {
        return failStart(QString::fromUtf8(e.what()), 1);
    }

    ShutdownSignals shutdownSignals;
    ShutdownSignals::ignoreBrokenPipe();
    std::atomic<bool> stopping { false };
    QObject::connect(&shutdownSignals, &ShutdownSignals::received, &app, [&](int signalNumber) {
        if (stopping.exchange(true))
            return;
        qCInfo(lcServer) << "stopping on signal" << signalNumber;
        notifyServiceManager("STOPPING=1");
        server.stop();
    });
    std::thread serving([&] {
        const bool served = server.serve();
        QMetaObject::invokeMethod(
            &app, [&, served] { QCoreApplication::exit(served && stopping ? 0 : 1); },
            Qt::QueuedConnection);
    });

    const QString address = listenAddress(options.listenHost, port);
    qCInfo(lcServer).noquote() << "serving" << url.redacted() << "with" << options.workers
                               << "workers on" << address
                               << (options.tlsCertificate.isEmpty() ? "(http)" : "(https)")
                               << "modules:" << dispatcher.moduleNames().join(QStringLiteral(", "));
    std::printf("krd-server listening on %s\n", qPrintable(address));
    std::fflush(stdout);
    notifyServiceManager("READY=1\nSTATUS=serving on " + address.toUtf8());

    const int code = app.exec();
    server.stop();
    serving.join();
    if (code != 0)
        qCWarning(lcServer) << "the HTTP server stopped unexpectedly";
    // The server's own count of what requests held, for sizing --body-limit
    // and --max-connections against the machine's memory.
    qCInfo(lcServer).noquote() << "memory held for requests: peak" << server.memory().peak()
                               << "bytes, largest single request"
                               << server.memory().largestRequest() << "bytes,"
                               << server.memory().held() << "bytes still held; peak reserved"
                               << server.memory().peakReserved() << "of a budget of"
                               << server.memory().limit() << "bytes";
    qCInfo(lcServer) << "stopped";
    return code;
}
