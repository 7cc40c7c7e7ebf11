#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// How the host was asked to run: the command line first, then the settings
// (organization "KRD", application "krd-host"), then the defaults. The
// password is never part of the settings; only a file that holds it can be named.
struct HostOptions
{
    QString databaseUrl;
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 8063;
    bool serverTls = false; // --server https://HOST:PORT
    QString serverCaFile; // certificates to trust for the server; empty: the system's
    QString operatorCode;
    QString branchCode;
    bool singleBranch = false;
    QString openScreen; // screen or package to open at start, e.g. "KRD06300"; may be empty
    QString modulesDir; // folder of the screen packages; empty: the default one
    QString passwordFile; // a file whose first line is the operator's password; may be empty
    // The host's language (dates, weekdays, Qt's dialogs), whatever the process
    // locale: --language or the setting "language"; Brazilian Portuguese by default.
    QString language = QStringLiteral("pt_BR");

    // Reads `arguments` (arguments.first() is the program) over `settings`.
    // Returns false with a clear message in `error` for a bad value; with
    // `helpText` set, the command line asked for --help or --version instead.
    static bool parse(const QStringList &arguments, QSettings &settings, HostOptions *options,
        QString *error, QString *helpText = nullptr);

    // "HOST:PORT", "http://HOST:PORT" or "https://HOST:PORT" into its parts
    // (*tls tells https); false when it is none of these.
    static bool parseServerAddress(
        const QString &text, QString *host, int *port, bool *tls = nullptr);

    // The modules folder to use: the option, else the environment variable
    // KRD_MODULES_DIR, else the installed folder beside the program
    // (../lib/krd/modules from bin/) when it exists, else <program folder>/../modules.
    QString effectiveModulesDir() const;
};
