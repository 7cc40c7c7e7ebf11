#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real server for a test: $KRD_BIN_DIR/krd-server --db URL
// --listen 127.0.0.1:0 [extra arguments], on a free loopback port; with
// Modules::WithTestEcho the test-only krd-test-server, which also hosts
// "Test.Echo"; with Modules::WithTestScreens that one with the modules of the
// screens built for the tests only (krd-test-server --test-screens).
//
//     TestServer server(url, {}, TestServer::Modules::WithTestEcho);
//     QVERIFY2(server.start(), qPrintable(server.failure()));
//     rpc::Client client(server.host(), server.port());
//
// The destructor stops a server that still runs (SIGTERM, then a kill).
class TestServer
{
public:
    enum class Modules {
        Hosted, // what krd-server hosts
        WithTestEcho, // and "Test.Echo"
        WithTestScreens, // and "Test.Echo" and the test screens' modules
    };

    explicit TestServer(const QString &databaseUrl, const QStringList &extraArguments = {},
        Modules modules = Modules::Hosted);
    ~TestServer();

    // Starts it and waits (at most waitMsecs) for its "listening" line. False
    // when it did not come up; failure() then says why, with its stderr.
    bool start(int waitMsecs = 60000);
    QString failure() const { return m_failure; }

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString address() const; // "127.0.0.1:PORT"
    qint64 processId() const;
    bool isRunning() const;

    // Sends SIGTERM and waits. Returns the exit code, or -1 when it crashed or
    // had to be killed.
    int stop(int waitMsecs = 30000);
    // Waits for it to end by itself (after a signal the test sent). Returns
    // the exit code, or -1 when it crashed or did not end in time.
    int waitForExit(int waitMsecs = 30000);
    QString stderrText() const; // everything it logged so far

private:
    QString m_databaseUrl;
    QStringList m_extraArguments;
    Modules m_modules;
    QTemporaryDir m_logDir;
    QProcess m_process;
    QString m_host;
    quint16 m_port = 0;
    QString m_failure;
};
