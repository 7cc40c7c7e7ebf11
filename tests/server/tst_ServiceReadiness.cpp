// krd-server under a service manager: the readiness protocol of a systemd
// unit of Type=notify, read from a real datagram socket as systemd reads it,
// and the database password taken from a file.
#include "platform/rpc/RpcClient.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The service manager's end: a datagram socket bound at a path or, for a name
// starting with '@', in the abstract namespace; NOTIFY_SOCKET names it while it lives.
class NotifyListener
{
public:
    explicit NotifyListener(const QByteArray &name)
    {
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (name.startsWith('@'))
            address.sun_path[0] = '\0';
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
        m_bound = m_socket >= 0
            && ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), length) == 0;
        qputenv("NOTIFY_SOCKET", name);
    }
    ~NotifyListener()
    {
        qunsetenv("NOTIFY_SOCKET");
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool isBound() const { return m_bound; }

    // The next message; empty when none came within the deadline (a hang).
    QByteArray receive(int timeoutMsecs = 30000)
    {
        pollfd waiting { m_socket, POLLIN, 0 };
        if (::poll(&waiting, 1, timeoutMsecs) != 1)
            return QByteArray();
        char buffer[4096];
        const ssize_t size = ::recv(m_socket, buffer, sizeof(buffer), 0);
        return size > 0 ? QByteArray(buffer, int(size)) : QByteArray();
    }

private:
    int m_socket = -1;
    bool m_bound = false;
};

} // namespace

class tst_ServiceReadiness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readyThenStopping_data();
    void readyThenStopping();
    void databasePasswordFile_data();
    void databasePasswordFile();

private:
    QTemporaryDir m_dir;
    QString m_databaseUrl;
};

void tst_ServiceReadiness::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_databaseUrl = TestDatabase::copySharedDemo(m_dir.filePath(QStringLiteral("server.db")));
}

void tst_ServiceReadiness::readyThenStopping_data()
{
    QTest::addColumn<QByteArray>("socketName");
    QTest::newRow("socket file") << QFile::encodeName(m_dir.filePath(QStringLiteral("notify")));
    QTest::newRow("abstract socket")
        << QByteArray("@krd-test-notify-" + QByteArray::number(QCoreApplication::applicationPid()));
}

// READY=1 comes once calls are answered, STOPPING=1 when a signal stops the server.
void tst_ServiceReadiness::readyThenStopping()
{
    QFETCH(QByteArray, socketName);
    NotifyListener manager(socketName);
    QVERIFY(manager.isBound());
    TestServer server(m_databaseUrl);
    QVERIFY2(server.start(), qPrintable(server.failure()));

    QCOMPARE(manager.receive(), "READY=1\nSTATUS=serving on " + server.address().toUtf8());
    rpc::Client client(server.host(), server.port());
    QVERIFY(client.hostedModules().contains(QStringLiteral("KRD06300.rdmPesqConsProd")));

    QCOMPARE(server.stop(), 0);
    QCOMPARE(manager.receive(), QByteArray("STOPPING=1"));
}

void tst_ServiceReadiness::databasePasswordFile_data()
{
    QTest::addColumn<QByteArray>("contents"); // null: no file
    QTest::addColumn<QString>("expectedError"); // empty: the server starts
    QTest::newRow("a password") << QByteArray("secret\n") << QString();
    QTest::newRow("no file") << QByteArray()
                             << QStringLiteral(
                                    "krd-server: cannot read the database password file");
    QTest::newRow("empty") << QByteArray("\n")
                           << QStringLiteral("krd-server: the database password file");
}

void tst_ServiceReadiness::databasePasswordFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expectedError);
    const QString path
        = m_dir.filePath(QStringLiteral("db-password-%1").arg(QTest::currentDataTag()));
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    TestServer server(m_databaseUrl, { QStringLiteral("--db-password-file"), path });
    const bool started = server.start();
    if (expectedError.isEmpty()) {
        QVERIFY2(started, qPrintable(server.failure()));
        return;
    }
    QVERIFY(!started);
    QVERIFY2(server.failure().contains(QStringLiteral("ended with code 2")),
        qPrintable(server.failure()));
    QVERIFY2(server.stderrText().contains(expectedError), qPrintable(server.stderrText()));
    QVERIFY2(
        !server.stderrText().contains(QStringLiteral("secret")), qPrintable(server.stderrText()));
}

QTEST_GUILESS_MAIN(tst_ServiceReadiness)
#include "tst_ServiceReadiness.moc"
