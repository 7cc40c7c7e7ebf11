/*
 * Checks how command line, settings file, environment and built-in defaults combine into one
 * HostOptions. The data-driven tests share a path: a row's settings are written to an INI file in
 * a temporary folder, HostOptions::parse reads them together with the arguments, and the resulting
 * fields are compared with the row's expectation. Refused addresses take a separate route, because
 * there the failure and its exact message are the result. Qt Test runs init and cleanup around
 * each data row, so no row sees the settings of another.
 */
#include "host/HostOptions.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Values = QMap<QString, QVariant>;

class tst_HostOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sessionValues_data();
    void sessionValues();
    void serverOverTls_data();
    void serverOverTls();
    void badServerAddress_data();
    void badServerAddress();
    void modulesFolder_data();
    void modulesFolder();

private:
    HostOptions parse(const QStringList &arguments, const Values &settings);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedModulesDir;
};

// KRD_MODULES_DIR outranks the settings file, so a value inherited from the developer's shell
// would break the rows that expect the folder from the settings or the default one. It is
// therefore removed before each row, and modulesFolder sets it again where a row asks for it.
void tst_HostOptions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_savedModulesDir = qgetenv("KRD_MODULES_DIR");
    qunsetenv("KRD_MODULES_DIR");
}

void tst_HostOptions::cleanup()
{
    qputenv("KRD_MODULES_DIR", m_savedModulesDir);
    m_dir.reset();
}

// Runs the parser on a list that begins with the program name, as argv does, so the rows need to
// give the options alone. The INI file lies in m_dir, which is new for each row.
HostOptions tst_HostOptions::parse(const QStringList &arguments, const Values &values)
{
    QSettings settings(m_dir->filePath(QStringLiteral("krd-host.ini")), QSettings::IniFormat);
    // The settings must be stored before the parser is called, since it reads them from this same
    // QSettings object.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    HostOptions options;
    QString error;
    // A refusal is logged but does not stop the test here: the options are returned as they stand,
    // and the caller's comparison decides. The warning then explains why the values differ.
    if (!HostOptions::parse(
            QStringList { QStringLiteral("krd-host") } + arguments, settings, &options, &error))
        qWarning() << "unexpected error:" << error;
    return options;
}

// The expected values are strings in a fixed order, which must match the order in which
// sessionValues builds its list. A new option needs a place in both.
void tst_HostOptions::sessionValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Values>("settings");
    QTest::addColumn<QStringList>("expected"); // db, host, port, operator, branch, single, open

    QTest::newRow("defaults") << QStringList() << Values()
                              << QStringList { "", "127.0.0.1", "8063", "", "", "false", "" };
    QTest::newRow("command line") << QStringList { "--db", "sqlite:/tmp/a.db", "--server",
        "10.0.0.5:9000", "--operator", "ANA", "--branch", "0001", "--single-branch", "--open",
        "KRD06300" } << Values()
                                  << QStringList { "sqlite:/tmp/a.db", "10.0.0.5", "9000", "ANA",
                                         "0001", "true", "KRD06300" };
    QTest::newRow("settings") << QStringList()
                              << Values { { "db", "sqlite:/srv/krd.db" },
                                     { "server", "app.local:8100" }, { "operator", "BETO" },
                                     { "branch", "0002" }, { "singleBranch", true },
                                     { "open", "KRD06300" } }
                              << QStringList { "sqlite:/srv/krd.db", "app.local", "8100", "BETO",
                                     "0002", "true", "KRD06300" };
    // Sources are merged value by value, not as a whole: database, operator and server come from
    // the command line, while branch 0002, which the arguments leave out, still comes from the
    // settings.
    QTest::newRow("command line wins over settings")
        << QStringList { "--db", "sqlite:/tmp/b.db", "--operator", "ANA", "--server",
               "127.0.0.1:7000" }
        << Values { { "db", "sqlite:/srv/krd.db" }, { "operator", "BETO" }, { "branch", "0002" },
               { "server", "app.local:8100" } }
        << QStringList { "sqlite:/tmp/b.db", "127.0.0.1", "7000", "ANA", "0002", "false", "" };
    // The brackets separate the address's own colons from the one before the port, and are dropped
    // from the result: "[::1]:8063" gives host "::1" and port 8063.
    QTest::newRow("IPv6 server in brackets") << QStringList { "--server",
        "[::1]:8063" } << Values() << QStringList { "", "::1", "8063", "", "", "false", "" };
}

// Turning the port and the flag into text lets a single comparison cover the seven values, and a
// failure names the index of the first one that differs.
void tst_HostOptions::sessionValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(Values, settings);
    QFETCH(QStringList, expected);
    const HostOptions options = parse(arguments, settings);
    const QStringList actual { options.databaseUrl, options.serverHost,
        QString::number(options.serverPort), options.operatorCode, options.branchCode,
        options.singleBranch ? QStringLiteral("true") : QStringLiteral("false"),
        options.openScreen };
    QCOMPARE(actual, expected);
}

void tst_HostOptions::serverOverTls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Values>("settings");
    QTest::addColumn<QStringList>("expected"); // host, port, TLS, CA file

    QTest::newRow("https address") << QStringList { "--server", "https://app.local:8443" }
                                   << Values() << QStringList { "app.local", "8443", "true", "" };
    // A lone slash after the port is accepted and does not end up in the host or the port. A real
    // path is refused, as badServerAddress shows.
    QTest::newRow("http address") << QStringList { "--server", "http://127.0.0.1:8063/" }
                                  << Values() << QStringList { "127.0.0.1", "8063", "false", "" };
    QTest::newRow("plain address") << QStringList { "--server", "127.0.0.1:8063" } << Values()
                                   << QStringList { "127.0.0.1", "8063", "false", "" };
    // The scheme is recognised in any letter case, and the bracket rule for IPv6 holds behind it
    // too.
    QTest::newRow("https IPv6 with a CA file")
        << QStringList { "--server", "HTTPS://[::1]:8443", "--server-ca", "/etc/krd/ca.pem" }
        << Values() << QStringList { "::1", "8443", "true", "/etc/krd/ca.pem" };
    QTest::newRow("from the settings")
        << QStringList()
        << Values { { "server", "https://app.local:8443" }, { "serverCa", "/srv/ca.pem" } }
        << QStringList { "app.local", "8443", "true", "/srv/ca.pem" };
}

void tst_HostOptions::serverOverTls()
{
    QFETCH(QStringList, arguments);
    QFETCH(Values, settings);
    QFETCH(QStringList, expected);
    const HostOptions options = parse(arguments, settings);
    const QStringList actual { options.serverHost, QString::number(options.serverPort),
        options.serverTls ? QStringLiteral("true") : QStringLiteral("false"),
        options.serverCaFile };
    QCOMPARE(actual, expected);
}

// Each address breaks one rule. 70000 exceeds the highest TCP port, 65535, and "http" shows that
// service names are not looked up as ports.
void tst_HostOptions::badServerAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no port") << "localhost";
    QTest::newRow("port out of range") << "localhost:70000";
    QTest::newRow("port not a number") << "localhost:http";
    QTest::newRow("no host") << ":8063";
    QTest::newRow("URL of another scheme") << "ftp://localhost:8063";
    // No default port is filled in for https: the port has to be written out even when a scheme is
    // given.
    QTest::newRow("https without a port") << "https://localhost";
    QTest::newRow("URL with a path") << "https://localhost:8443/rpc";
}

// Calls HostOptions::parse directly, because the parse helper would log the error and drop both
// the return value and the message. The message must quote the address exactly as it was typed,
// scheme and path included.
void tst_HostOptions::badServerAddress()
{
    QFETCH(QString, address);
    QSettings settings(m_dir->filePath(QStringLiteral("krd-host.ini")), QSettings::IniFormat);
    HostOptions options;
    QString error;
    QVERIFY(!HostOptions::parse({ QStringLiteral("krd-host"), QStringLiteral("--server"), address },
        settings, &options, &error));
    QCOMPARE(error,
        QStringLiteral("Endereço do servidor de aplicação inválido: \"%1\" (use HOST:PORTA ou "
                       "https://HOST:PORTA).")
            .arg(address));
}

// The first three rows take away one source at a time, from strongest to weakest: /opt/a wins over
// /opt/b and /opt/c, then /opt/b over /opt/c, then /opt/c stands alone.
void tst_HostOptions::modulesFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<Values>("settings");
    QTest::addColumn<QString>("expected");
    QTest::newRow("command line first") << QStringList { "--modules", "/opt/a" } << "/opt/b"
                                        << Values { { "modules", "/opt/c" } } << "/opt/a";
    QTest::newRow("environment next")
        << QStringList() << "/opt/b" << Values { { "modules", "/opt/c" } } << "/opt/b";
    QTest::newRow("settings last")
        << QStringList() << "" << Values { { "modules", "/opt/c" } } << "/opt/c";
    // With no source left, the folder is found from the place of the executable, here the test
    // program: one in /x/bin gives /x/modules. The expectation is cleaned because the result must
    // not contain "..".
    QTest::newRow("beside the program")
        << QStringList() << "" << Values()
        << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../modules"));
}

void tst_HostOptions::modulesFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(Values, settings);
    QFETCH(QString, expected);
    // An empty value means that the variable stays unset, as init left it, not that it is set to
    // nothing. It has to be in place before the options are parsed and asked for the folder.
    if (!environment.isEmpty())
        qputenv("KRD_MODULES_DIR", environment.toLocal8Bit());
    QCOMPARE(parse(arguments, settings).effectiveModulesDir(), expected);
}

// The macro creates the application object, which applicationDirPath() needs for the default
// modules folder.
QTEST_MAIN(tst_HostOptions)
#include "tst_HostOptions.moc"
