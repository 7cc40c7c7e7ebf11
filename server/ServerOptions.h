#pragma once

#include "platform/data/DatabaseUrl.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <functional>

class QCommandLineParser;

// A remote data module's own options on krd-server's command line: `add`
// puts them on the parser (they appear in --help), `read` takes their values
// once it has parsed, false with *error set for a bad one. Either may be
// empty.
struct ModuleOptions
{
    std::function<void(QCommandLineParser &parser)> add;
    std::function<bool(const QCommandLineParser &parser, QString *error)> read;
};

// The application server's settings, from its command line (krd-server --help).
struct ServerOptions
{
    QString databaseUrl; // --db URL (required)
    QString databasePasswordFile; // --db-password-file FILE: its first line is the password
    DatabaseUrl database; // --db with the password of --db-password-file
    QString listenHost = QStringLiteral("127.0.0.1");
    quint16 listenPort = 8063; // --listen HOST:PORT; port 0 picks a free one
    int workers = 4; // --workers N; default: the cores, at least 4
    qint64 bodyLimit = 16 * 1024 * 1024; // --body-limit BYTES
    int keepAliveSeconds = 2; // --keep-alive SECONDS an idle connection is kept
    int requestTimeoutSeconds = 10; // --request-timeout: a request's head and body
    int maxConnections = 1024; // --max-connections: beyond it new ones get 503
    qint64 memoryBudgetMb = 1024; // --memory-budget MB that requests may hold at once
    int databaseWaitSeconds = 5; // --database-wait S a call waits for an unreachable database
    QString tlsCertificate; // --tls-cert FILE, with --tls-key FILE: serve https
    QString tlsKey;
    QStringList trustedProxies;
    int loginLockAfter = 10; // --login-lock-after N failed logins of one operator
    int loginLockMinutes
        = 15; // --login-lock-minutes M // --trusted-proxy ADDRESS: its X-Forwarded-For is believed
    int purgeHours = 24; // --purge-hours H: age of abandoned plans to remove
    int sessionIdleHours = 12; // --session-idle-hours H: an unused session expires

    // Reads `arguments` (argv as a list), with the options of `modules`.
    // Prints the help and exits 0 for --help. Returns false with *error set
    // for a missing or bad option.
    static bool parse(const QStringList &arguments, ServerOptions *options, QString *error,
        const QList<ModuleOptions> &modules = {});

    // The whole number of option `name` into *value when it is set: false
    // with *error set when it is not one from `low` to `high`.
    static bool readNumber(const QCommandLineParser &parser, const QString &name, qint64 low,
        qint64 high, qint64 *value, QString *error);

    // "HOST:PORT" or "[IPV6]:PORT"; false when it is neither.
    static bool parseListen(const QString &text, QString *host, quint16 *port);
};
