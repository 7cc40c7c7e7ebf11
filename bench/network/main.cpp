// Prints calls per second and the median and 99th-percentile latency of many
// clients calling the application server at once, side by side: straight to
// one krd-server over plain HTTP, and through HAProxy with TLS
// (deploy/run-cluster.sh) to one and to two servers, on the same PostgreSQL
// database with the small demo data.
//
//   krd-bench-network [--pg URL] [--clients N] [--seconds S]
//   krd-bench-network --restarts N [--clients 16]
//
// Each client logs in once, then calls GetGrupFili (one small query) in a
// loop for S seconds. --pg defaults to KRD_TEST_PG_URL; a database of the
// benchmark's own is made on that server and dropped afterwards.
//
// With --restarts, a PostgreSQL server of the benchmark's own
// (scripts/pg-test-server.sh) is restarted N times, one restart every 2 s,
// while each client makes 10 calls a second, straight to one server and
// through HAProxy to two; it prints the calls and the calls that failed.
#include "bench/common/BenchOutput.h"
#include "contract/RemoteMethods.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "tests/common/ClusterProcess.h"
#include "tests/common/TestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QString method = PesqConsProdContract::getGrupFili().qualifiedName();
const QString demoOperator = QStringLiteral("SUPERV");
const QString demoPassword = QStringLiteral("supervisor");

struct Target
{
    QString name;
    quint16 port = 0;
    bool tls = false;
    QString caFile;
};

// What load() hands to print(). p50 and p99 stay 0 when no call succeeded. Since a client gives up
// at its first error, failed counts clients that stopped early, not a number of retried calls.
struct Figures
{
    qint64 calls = 0;
    qint64 failed = 0;
    double seconds = 0;
    double p50 = 0; // ms
    double p99 = 0;
};

// Runs one thread per client, each with its own connection object and login, and merges their
// latencies once they finish. The lambdas capture locals by reference, which holds because every
// thread is waited for before the function returns.
Figures load(const Target &target, int clients, int seconds)
{
    QMutex lock;
    std::vector<qint64> latencies; // microseconds
    Figures figures;
    QElapsedTimer wall;
    wall.start();
    QList<QThread *> threads;
    for (int c = 0; c < clients; ++c) {
        threads.append(QThread::create([&] {
            rpc::Client client(QStringLiteral("127.0.0.1"), target.port);
            client.setTls(target.tls, target.caFile);
            client.setTimeout(30000);
            // Samples and failures stay local to the thread until its loop ends, so clients do not
            // wait on each other's lock while calls are being timed.
            std::vector<qint64> mine;
            qint64 failed = 0;
            try {
                client.login(demoOperator, demoPassword);
            } catch (const rpc::RpcError &) {
                // A failed login leaves failed at 1, so the loop below is not entered and the
                // client adds no samples.
                ++failed;
            }
            // Started after the login, so the S seconds are spent on calls.
            QElapsedTimer clock;
            clock.start();
            // Bounded in time and in count.
            while (failed == 0 && clock.elapsed() < seconds * 1000 && mine.size() < 2000000) {
                QElapsedTimer call;
                call.start();
                try {
                    client.call(method);
                    mine.push_back(call.nsecsElapsed() / 1000);
                } catch (const rpc::RpcError &) {
                    ++failed;
                }
            }
            // The one place where threads touch shared data: latencies and figures.failed must be
            // written under this lock.
            QMutexLocker guard(&lock);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            figures.failed += failed;
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    // Wall time runs from before the first thread starts to after the last one ends, logins
    // included. The calls per second are therefore taken over a little more than S seconds.
    figures.seconds = wall.elapsed() / 1000.0;
    figures.calls = qint64(latencies.size());
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // Both percentiles index the sorted list: 200 samples give positions 100 and 198, and a
        // single sample gives position 0 for both. Dividing by 1000 turns microseconds into
        // milliseconds.
        figures.p50 = latencies[latencies.size() / 2] / 1000.0;
        figures.p99
            = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] / 1000.0;
    }
    return figures;
}

// The field widths match those of the heading in main(); change both together. A negative width
// aligns to the left, and a zero wall time prints 0 instead of dividing.
void print(const QString &name, const Figures &f)
{
    out() << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(name, -32)
                 .arg(f.seconds > 0 ? f.calls / f.seconds : 0.0, 9, 'f', 0)
                 .arg(f.p50, 8, 'f', 2)
                 .arg(f.p99, 8, 'f', 2)
                 .arg(f.failed, 7)
          << Qt::endl;
}

QString prepareDatabase(const QString &serverUrl);

struct Outages
{
    qint64 calls = 0;
    qint64 failed = 0;
    QStringList restartMs; // how long each restart took
};

bool pgScript(const QString &command, const QString &dir, QString *output = nullptr)
{
    QProcess script;
    script.start(QDir(QString::fromUtf8(qgetenv("KRD_SOURCE_DIR")))
                     .filePath(QStringLiteral("scripts/pg-test-server.sh")),
        { command, dir });
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    return true;
}

// Clients at 10 calls a second each while the database restarts.
Outages underRestarts(const Target &target, int clients, int restarts, const QString &pgDir)
{
    std::atomic<bool> stop { false };
    std::atomic<qint64> calls { 0 };
    std::atomic<qint64> failed { 0 };
    std::atomic<int> ready { 0 };
    QList<QThread *> threads;
    for (int c = 0; c < clients; ++c) {
        threads.append(QThread::create([&] {
            rpc::Client client(QStringLiteral("127.0.0.1"), target.port);
            client.setTls(target.tls, target.caFile);
            client.setTimeout(30000);
            try {
                client.login(demoOperator, demoPassword);
            } catch (const rpc::RpcError &) {
                ++failed;
                return;
            }
            ++ready;
            while (!stop) {
                QElapsedTimer pace;
                pace.start();
                try {
                    client.call(method);
                } catch (const rpc::RpcError &e) {
                    ++failed;
                    QTextStream(stderr) << "failed call: " << e.message() << Qt::endl;
                }
                ++calls;
                QThread::msleep(qMax<qint64>(0, 100 - pace.elapsed()));
            }
        }));
        threads.last()->start();
    }
    while (ready + failed < clients)
        QThread::msleep(50);
    Outages outages;
    for (int r = 0; r < restarts; ++r) {
        QThread::msleep(2000);
        QElapsedTimer took;
        took.start();
        if (!pgScript(QStringLiteral("restart"), pgDir))
            QTextStream(stderr) << "the PostgreSQL restart failed" << Qt::endl;
        outages.restartMs << QString::number(took.elapsed());
    }
    QThread::msleep(2000);
    stop = true;
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    outages.calls = calls;
    outages.failed = failed;
    return outages;
}

int runRestarts(int clients, int restarts)
{
    QTemporaryDir pgDir;
    QFile::setPermissions(
        pgDir.path(), QFile::permissions(pgDir.path()) | QFile::ExeGroup | QFile::ExeOther);
    const QString dir = pgDir.filePath(QStringLiteral("pg"));
    QString serverUrl;
    if (!pgScript(QStringLiteral("start"), dir, &serverUrl)) {
        QTextStream(stderr) << "krd-bench-network: cannot start a PostgreSQL server" << Qt::endl;
        return 1;
    }
    const QString url = prepareDatabase(serverUrl);
    out() << clients << " clients at 10 calls/s each, " << restarts
          << " restarts of PostgreSQL, one every 2 s" << Qt::endl;
    const auto print = [](const QString &name, const Outages &o) {
        out() << QStringLiteral("%1 calls %2, failed %3, restarts took %4 ms")
                     .arg(name, -28)
                     .arg(o.calls)
                     .arg(o.failed)
                     .arg(o.restartMs.join(QLatin1Char(' ')))
              << Qt::endl;
    };
    {
        TestServer direct(url);
        if (direct.start())
            print(QStringLiteral("direct, 1 server, HTTP"),
                underRestarts(
                    { QString(), direct.port(), false, QString() }, clients, restarts, dir));
    }
    if (ClusterProcess::haproxyInstalled()) {
        ClusterProcess cluster(url, 2);
        if (cluster.start())
            print(QStringLiteral("HAProxy TLS, 2 servers"),
                underRestarts(
                    { QString(), cluster.port(), true, cluster.caFile() }, clients, restarts, dir));
    }
    pgScript(QStringLiteral("stop"), dir);
    return 0;
}

// Creates the benchmark's database, sets up its schema and loads the demo data. It returns the
// URL, and the caller has to drop the database.
QString prepareDatabase(const QString &serverUrl)
{
    const QString url = PgDatabaseAdmin::createDatabase(serverUrl, QStringLiteral("krd_bench_net"));
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(QStringLiteral("bench-load"));
        Migrations::init(db);
        DemoLoader::load(db, *DemoScale::byName(QStringLiteral("small")), 1);
        db.close();
    }
    // Qt wants no QSqlDatabase object left on a connection when it is removed, which is why db
    // lives in the inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("bench-load"));
    return url;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Calls per second and latency of many clients: direct HTTP vs. HAProxy with TLS."));
    parser.addHelpOption();
    parser.addOptions({
        { QStringLiteral("pg"), QStringLiteral("PostgreSQL server URL (default KRD_TEST_PG_URL)."),
            QStringLiteral("URL"), qEnvironmentVariable("KRD_TEST_PG_URL") },
        { QStringLiteral("clients"), QStringLiteral("Concurrent clients (default 64)."),
            QStringLiteral("N"), QStringLiteral("64") },
        { QStringLiteral("seconds"), QStringLiteral("Seconds of calls per setup (default 5)."),
            QStringLiteral("S"), QStringLiteral("5") },
        { QStringLiteral("restarts"),
            QStringLiteral("Instead: restart a PostgreSQL server of its own this many times "
                           "under 16 clients (or --clients) at 10 calls/s each."),
            QStringLiteral("N") },
    });
    parser.process(app);
    const int clients = qBound(1, parser.value(QStringLiteral("clients")).toInt(), 512);
    const int seconds = qBound(1, parser.value(QStringLiteral("seconds")).toInt(), 120);
    const QString serverUrl = parser.value(QStringLiteral("pg"));
    if (serverUrl.isEmpty()) {
        QTextStream(stderr) << "krd-bench-network: give --pg URL or set KRD_TEST_PG_URL"
                            << Qt::endl;
        return 2;
    }
    if (!ClusterProcess::haproxyInstalled()) {
        QTextStream(stderr) << "krd-bench-network: haproxy is not installed" << Qt::endl;
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("KRD_BIN_DIR"))
        qputenv("KRD_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (qEnvironmentVariableIsEmpty("KRD_SOURCE_DIR"))
        qputenv("KRD_SOURCE_DIR", QByteArray(KRD_SOURCE_DIR));
    if (parser.isSet(QStringLiteral("restarts")))
        return runRestarts(parser.isSet(QStringLiteral("clients")) ? clients : 16,
            qBound(1, parser.value(QStringLiteral("restarts")).toInt(), 100));

    const QString url = prepareDatabase(serverUrl);
    out() << clients << " clients, " << seconds << " s per setup, " << method
          << " on the small demo data (PostgreSQL); each server with its default workers"
          << Qt::endl;
    out() << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(QStringLiteral("setup"), -32)
                 .arg(QStringLiteral("calls/s"), 9)
                 .arg(QStringLiteral("p50 ms"), 8)
                 .arg(QStringLiteral("p99 ms"), 8)
                 .arg(QStringLiteral("failed"), 7)
          << Qt::endl;
    int status = 0;
    {
        TestServer direct(url);
        if (direct.start()) {
            print(QStringLiteral("direct, 1 server, HTTP"),
                load({ QString(), direct.port(), false, QString() }, clients, seconds));
        } else {
            QTextStream(stderr) << direct.failure() << Qt::endl;
            status = 1;
        }
    }
    for (int servers : { 1, 2 }) {
        ClusterProcess cluster(url, servers);
        if (!cluster.start()) {
            QTextStream(stderr) << cluster.failure() << Qt::endl;
            status = 1;
            continue;
        }
        print(QStringLiteral("HAProxy TLS, %1 server%2").arg(servers).arg(servers > 1 ? "s" : ""),
            load({ QString(), cluster.port(), true, cluster.caFile() }, clients, seconds));
    }
    PgDatabaseAdmin::dropDatabase(url);
    return status;
}
