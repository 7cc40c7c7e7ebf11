#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// deploy/run-cluster.sh for a test or a benchmark: `servers` krd-server
// processes on one PostgreSQL database behind HAProxy with TLS, all on
// loopback, with the script's own self-signed certificate.
//
//     ClusterProcess cluster(pg.url(), 2);
//     QVERIFY2(cluster.start(), qPrintable(cluster.failure()));
//     rpc::Client client(QStringLiteral("127.0.0.1"), cluster.port());
//     client.setTls(true, cluster.caFile());
//
// The destructor stops the script, which stops every process it started.
class ClusterProcess
{
public:
    // False when HAProxy is not installed (the script cannot run).
    static bool haproxyInstalled();

    ClusterProcess(
        const QString &databaseUrl, int servers, const QStringList &serverArguments = {});
    ~ClusterProcess();

    // Starts the script and waits (at most waitMsecs) for its "ready" line.
    bool start(int waitMsecs = 240000);
    QString failure() const { return m_failure; }

    quint16 port() const { return m_port; } // HAProxy's TLS port on 127.0.0.1
    QString caFile() const { return m_caFile; } // the certificate to trust
    QList<qint64> serverPids() const { return m_serverPids; }
    QStringList serverAddresses() const { return m_serverAddresses; } // "127.0.0.1:PORT"
    QString serverLog(int index) const; // what server `index` (from 0) logged so far
    void stop();

private:
    QString m_databaseUrl;
    int m_servers;
    QStringList m_serverArguments;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_caFile;
    QList<qint64> m_serverPids;
    QStringList m_serverAddresses;
    QString m_failure;
};
