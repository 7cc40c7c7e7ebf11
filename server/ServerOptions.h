#pragma once

#include "platform/data/DatabaseUrl.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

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
    int maxPeriodDays = 366; // --max-period-days N: the longest period a plan may cover
    int testPlanDelayMs = 0; // --test-plan-delay-ms MS: slow plans down (tests only)
    bool testPlanPauses = false; // --test-plan-pauses: plans stop at each stage (tests only)

    // Reads `arguments` (argv as a list). Prints the help and exits 0 for
    // --help. Returns false with *error set for a missing or bad option.
    static bool parse(const QStringList &arguments, ServerOptions *options, QString *error);

    // "HOST:PORT" or "[IPV6]:PORT"; false when it is neither.
    static bool parseListen(const QString &text, QString *host, quint16 *port);
};
