#include "contract/RemoteMethods.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "platform/rpc/Value.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

const QString groupsMethod = PesqConsProdContract::getGrupFili().qualifiedName();

// The PostgreSQL server of this test alone (scripts/pg-test-server.sh), so
// that restarting it disturbs no other test.
class OwnPostgres
{
public:
    // The server runs as the "postgres" user when the test runs as root: it
    // must reach its folder inside ours.
    OwnPostgres()
    {
        QFile::setPermissions(
            m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeGroup | QFile::ExeOther);
    }
    ~OwnPostgres() { run(QStringLiteral("stop")); }
    bool start() { return run(QStringLiteral("start")) && !m_url.isEmpty(); }
    bool restart() { return run(QStringLiteral("restart")); }
    bool down() { return run(QStringLiteral("down")); }
    bool up() { return run(QStringLiteral("up")); }
    QString url() const { return m_url; }

private:
    bool run(const QString &command)
    {
        QProcess script;
        script.start(
            QDir(TestPaths::sourceDir()).filePath(QStringLiteral("scripts/pg-test-server.sh")),
            { command, m_dir.filePath(QStringLiteral("pg")) });
        if (!script.waitForFinished(120000) || script.exitCode() != 0)
            return false;
        if (command == QLatin1String("start"))
            m_url = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        return true;
    }

    QTemporaryDir m_dir;
    QString m_url;
};

// Groups from several callers at once, so that every worker of the server
// holds a database connection; the number of calls that did not succeed.
int callFromEveryWorker(const TestServer &server, const QString &token)
{
    std::atomic<int> failed { 0 };
    QList<QThread *> callers;
    for (int c = 0; c < 6; ++c) {
        callers.append(QThread::create([&] {
            rpc::Client client(server.host(), server.port());
            client.setBearerToken(token);
            for (int i = 0; i < 3; ++i) {
                try {
                    const QList<rpc::Value> result = client.call(groupsMethod).toArray();
                    if (result.size() != 2 || !result.at(0).toString().trimmed().isEmpty())
                        ++failed;
                } catch (const std::exception &) {
                    ++failed;
                }
            }
        }));
        callers.last()->start();
    }
    for (QThread *caller : callers) {
        caller->wait();
        delete caller;
    }
    return failed;
}

} // namespace

// The workers' database connections against a PostgreSQL server that restarts
// under a running krd-server.
class tst_WorkerDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noCallFailsAfterARestart();
    void callWaitsForTheDatabaseWithinTheBound();

private:
    std::unique_ptr<OwnPostgres> postgres;
};

void tst_WorkerDatabase::init()
{
    if (TestPaths::postgresUrl().isEmpty())
        QSKIP("no PostgreSQL for this run (KRD_TEST_PG_URL is empty)");
    postgres = std::make_unique<OwnPostgres>();
    QVERIFY(postgres->start());
    QProcess init;
    init.start(QDir(TestPaths::binDir()).filePath(QStringLiteral("krd-db")),
        { QStringLiteral("init"), QStringLiteral("--db"), postgres->url(), QStringLiteral("--demo"),
            QStringLiteral("small") });
    QVERIFY(init.waitForFinished(120000) && init.exitCode() == 0);
}

void tst_WorkerDatabase::noCallFailsAfterARestart()
{
    OwnPostgres &postgres = *this->postgres;
    TestServer server(postgres.url(), { QStringLiteral("--workers"), QStringLiteral("3") });
    QVERIFY2(server.start(), qPrintable(server.failure()));
    rpc::Client client(server.host(), server.port());
    const QString token = client.login(QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
    QCOMPARE(callFromEveryWorker(server, token), 0);

    QVERIFY(postgres.restart());
    QCOMPARE(callFromEveryWorker(server, token), 0);
}

// Calls that arrive while the database is down wait for it: one that it
// comes back for is answered; one whose wait runs out fails with the clear
// message of a database out of reach.
void tst_WorkerDatabase::callWaitsForTheDatabaseWithinTheBound()
{
    TestServer patient(postgres->url(),
        { QStringLiteral("--workers"), QStringLiteral("2"), QStringLiteral("--database-wait"),
            QStringLiteral("600") });
    TestServer hasty(postgres->url(),
        { QStringLiteral("--workers"), QStringLiteral("2"), QStringLiteral("--database-wait"),
            QStringLiteral("1") });
    QVERIFY2(patient.start(), qPrintable(patient.failure()));
    QVERIFY2(hasty.start(), qPrintable(hasty.failure()));
    const QString token = rpc::Client(patient.host(), patient.port())
                              .login(QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
    QCOMPARE(callFromEveryWorker(patient, token), 0);
    QCOMPARE(callFromEveryWorker(hasty, token), 0);

    QVERIFY(postgres->down());
    rpc::Client client(hasty.host(), hasty.port());
    client.setBearerToken(token);
    try {
        client.call(groupsMethod);
        QFAIL("a call succeeded with the database down");
    } catch (const rpc::RpcError &e) {
        QCOMPARE(e.message(), QStringLiteral("the application server cannot reach its database"));
    }

    std::atomic<int> failed { -1 };
    QThread *caller = QThread::create([&] { failed = callFromEveryWorker(patient, token); });
    caller->start();
    QTRY_VERIFY_WITH_TIMEOUT(
        patient.stderrText().contains(QStringLiteral("waiting up to 600000 ms for the database")),
        240000);
    QVERIFY(postgres->up());
    QVERIFY(caller->wait(240000));
    delete caller;
    QCOMPARE(failed.load(), 0);
    QVERIFY2(patient.stderrText().contains(QStringLiteral("the database is reachable again")),
        qPrintable(patient.stderrText()));
}

QTEST_GUILESS_MAIN(tst_WorkerDatabase)
#include "tst_WorkerDatabase.moc"
