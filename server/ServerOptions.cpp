#include "server/ServerOptions.h"

#include "platform/rpc/RequestMemory.h"

#include <QCommandLineParser>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool ServerOptions::readNumber(const QCommandLineParser &parser, const QString &name, qint64 low,
    qint64 high, qint64 *value, QString *error)
{
    Q_ASSERT(low <= high);
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 number = parser.value(name).toLongLong(&ok);
    if (!ok || number < low || number > high) {
        *error = QStringLiteral("--%1 must be a whole number from %2 to %3, got \"%4\"")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(parser.value(name));
        return false;
    }
    *value = number;
    return true;
}

// Writes *host and *port only when the whole text is good, so a failure leaves both as they were.
// "[::1]:8063" gives host "::1" and port 8063.
bool ServerOptions::parseListen(const QString &text, QString *host, quint16 *port)
{
    // The last colon is the one before the port, since an IPv6 address has colons of its own.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Here -1 means no colon at all and 0 means no host, as in ":8063".
    if (colon <= 0)
        return false;
    QString name = text.left(colon);
    // Colons in the host need brackets: "::1:8063" is refused, as its port cannot be told from the
    // address. "[]:80" leaves an empty name, which fails below.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    else if (name.contains(QLatin1Char(':')))
        return false;
    bool ok = false;
    // The range is checked before the cast to quint16, which would turn 65536 into 0. "host:"
    // fails too, as empty text is not a number.
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (name.isEmpty() || !ok || number > 65535)
        return false;
    *host = name;
    *port = quint16(number);
    return true;
}

bool ServerOptions::parse(const QStringList &arguments, ServerOptions *options, QString *error,
    const QList<ModuleOptions> &modules)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Application server: hosts the remote data modules and answers JSON-RPC 2.0 calls "
        "at POST http://HOST:PORT/rpc.\n"
        "Stops cleanly on SIGINT or SIGTERM. Prints \"krd-server listening on HOST:PORT\" "
        "once it accepts calls."));
    const QCommandLineOption help = parser.addHelpOption();
    const int cores = QThread::idealThreadCount();
    parser.addOptions({
        { QStringLiteral("db"),
            QStringLiteral("Database: sqlite:PATH or postgresql://USER@HOST:PORT/DB (required)."),
            QStringLiteral("URL") },
        { QStringLiteral("db-password-file"),
            QStringLiteral("The database password: the first line of this file (readable by the "
                           "server's user only), never on the command line."),
            QStringLiteral("FILE") },
        { QStringLiteral("listen"),
            QStringLiteral(
                "Address to listen on; port 0 picks a free port (default 127.0.0.1:8063)."),
            QStringLiteral("HOST:PORT") },
        { QStringLiteral("workers"),
            QStringLiteral("Worker threads, each with its own database connection (default %1: the "
                           "cores, at least 4).")
                .arg(qMax(cores, 4)),
            QStringLiteral("N") },
        { QStringLiteral("body-limit"),
            QStringLiteral("Largest request body accepted (default 16777216)."),
            QStringLiteral("BYTES") },
        { QStringLiteral("keep-alive"),
            QStringLiteral("Seconds an idle client connection is kept open (default 2)."),
            QStringLiteral("SECONDS") },
        { QStringLiteral("request-timeout"),
            QStringLiteral("Seconds within which the whole head and body of a request must "
                           "arrive (default 10)."),
            QStringLiteral("SECONDS") },
        { QStringLiteral("max-connections"),
            QStringLiteral("Open client connections at most; more are refused at once with "
                           "503 (default 1024)."),
            QStringLiteral("N") },
        { QStringLiteral("memory-budget"),
            QStringLiteral("Megabytes that requests may hold at once: bodies, inflated bodies, "
                           "parsed documents and answers. Past it a request waits up to 2 s, "
                           "then gets 503 with Retry-After (default 1024, for a machine that "
                           "shares 24 GB with its database; at least three request bodies)."),
            QStringLiteral("MB") },
        { QStringLiteral("database-wait"),
            QStringLiteral("Seconds a call waits for a database it cannot reach (a restart) "
                           "before it fails (default 5; 0: fail at once)."),
            QStringLiteral("S") },
        { QStringLiteral("tls-cert"),
            QStringLiteral("Serve https with this PEM certificate (chain); needs --tls-key."),
            QStringLiteral("FILE") },
        { QStringLiteral("tls-key"), QStringLiteral("The PEM private key of --tls-cert."),
            QStringLiteral("FILE") },
        { QStringLiteral("login-lock-after"),
            QStringLiteral("Failed logins of one operator that lock its logins (default 10; "
                           "from one address, three times as many)."),
            QStringLiteral("N") },
        { QStringLiteral("login-lock-minutes"),
            QStringLiteral("How long such a lock lasts (default 15)."), QStringLiteral("M") },
        { QStringLiteral("trusted-proxy"),
            QStringLiteral("A proxy in front of the server (repeatable): the client address in "
                           "its X-Forwarded-For is believed."),
            QStringLiteral("ADDRESS") },
        { QStringLiteral("purge-hours"),
            QStringLiteral("Age after which abandoned plans are removed (default 24)."),
            QStringLiteral("H") },
        { QStringLiteral("session-idle-hours"),
            QStringLiteral(
                "An operator session unused for this long must log in again (default 12)."),
            QStringLiteral("H") },
    });

    for (const ModuleOptions &module : modules) {
        if (module.add)
            module.add(parser);
    }
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"")
                     .arg(parser.positionalArguments().first());
        return false;
    }

    options->databaseUrl = parser.value(QStringLiteral("db"));
    if (options->databaseUrl.isEmpty()) {
        *error = QStringLiteral(
            "--db URL is required (sqlite:PATH or postgresql://USER@HOST:PORT/DB)");
        return false;
    }
    options->database = DatabaseUrl::parse(options->databaseUrl);
    if (!options->database.isValid()) {
        *error = options->database.errorText();
        return false;
    }
    options->databasePasswordFile = parser.value(QStringLiteral("db-password-file"));
    if (!options->databasePasswordFile.isEmpty()
        && !options->database.readPasswordFile(options->databasePasswordFile, error))
        return false;
    if (parser.isSet(QStringLiteral("listen"))
        && !parseListen(
            parser.value(QStringLiteral("listen")), &options->listenHost, &options->listenPort)) {
        *error = QStringLiteral("--listen must be HOST:PORT, got \"%1\"")
                     .arg(parser.value(QStringLiteral("listen")));
        return false;
    }

    qint64 workers = qMax(cores, 4);
    qint64 bodyLimit = options->bodyLimit;
    qint64 keepAlive = options->keepAliveSeconds;
    qint64 purgeHours = options->purgeHours;
    qint64 idleHours = options->sessionIdleHours;
    qint64 requestTimeout = options->requestTimeoutSeconds;
    qint64 maxConnections = options->maxConnections;
    qint64 lockAfter = options->loginLockAfter;
    qint64 lockMinutes = options->loginLockMinutes;
    qint64 memoryBudget = options->memoryBudgetMb;
    qint64 databaseWait = options->databaseWaitSeconds;
    if (!readNumber(parser, QStringLiteral("workers"), 1, 1024, &workers, error)
        || !readNumber(
            parser, QStringLiteral("body-limit"), 1024, qint64(1) << 31, &bodyLimit, error)
        || !readNumber(parser, QStringLiteral("keep-alive"), 0, 3600, &keepAlive, error)
        || !readNumber(parser, QStringLiteral("purge-hours"), 1, 24 * 365, &purgeHours, error)
        || !readNumber(parser, QStringLiteral("session-idle-hours"), 1, 24 * 365, &idleHours, error)
        || !readNumber(parser, QStringLiteral("request-timeout"), 1, 3600, &requestTimeout, error)
        || !readNumber(parser, QStringLiteral("login-lock-after"), 3, 1000, &lockAfter, error)
        || !readNumber(
            parser, QStringLiteral("login-lock-minutes"), 1, 24 * 60, &lockMinutes, error)
        || !readNumber(parser, QStringLiteral("max-connections"), 1, 100000, &maxConnections, error)
        || !readNumber(
            parser, QStringLiteral("memory-budget"), 16, 1024 * 1024, &memoryBudget, error)
        || !readNumber(parser, QStringLiteral("database-wait"), 0, 600, &databaseWait, error))
        return false;
    if (memoryBudget * 1024 * 1024 < rpc::RequestMemory::reservationFor(bodyLimit)) {
        *error = QStringLiteral("--memory-budget %1 MB cannot hold one request of --body-limit "
                                "%2 bytes (it needs %3 MB)")
                     .arg(memoryBudget)
                     .arg(bodyLimit)
                     .arg(rpc::RequestMemory::reservationFor(bodyLimit) / (1024 * 1024) + 1);
        return false;
    }
    options->tlsCertificate = parser.value(QStringLiteral("tls-cert"));
    options->tlsKey = parser.value(QStringLiteral("tls-key"));
    if (options->tlsCertificate.isEmpty() != options->tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return false;
    }
    options->trustedProxies = parser.values(QStringLiteral("trusted-proxy"));
    for (const QString &proxy : std::as_const(options->trustedProxies)) {
        if (QHostAddress(proxy).isNull()) {
            *error = QStringLiteral("--trusted-proxy must be an IP address, got \"%1\"").arg(proxy);
            return false;
        }
    }
    options->workers = int(workers);
    options->bodyLimit = bodyLimit;
    options->keepAliveSeconds = int(keepAlive);
    options->purgeHours = int(purgeHours);
    options->sessionIdleHours = int(idleHours);
    options->requestTimeoutSeconds = int(requestTimeout);
    options->maxConnections = int(maxConnections);
    options->loginLockAfter = int(lockAfter);
    options->loginLockMinutes = int(lockMinutes);
    options->memoryBudgetMb = memoryBudget;
    options->databaseWaitSeconds = int(databaseWait);
    return std::all_of(modules.cbegin(), modules.cend(),
        [&](const ModuleOptions &module) { return !module.read || module.read(parser, error); });
}
