#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "tests/common/ClusterProcess.h"
#include "tests/common/TestDatabase.h"
#include "tests/rdm/PesqConsProdClient.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <vector>

using Plan = PesqConsProdClient::Plan;

namespace {

const QString demoOperator = QStringLiteral("SUPERV");
const QString demoPassword = QStringLiteral("supervisor");

Plan demoWeek()
{
    Plan plan = Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 8));
    plan.operatorCode = demoOperator;
    return plan;
}

// What one client thread saw: the plans it was given and the calls that failed.
struct Outcome
{
    QStringList plans;
    QStringList failures;
    int plansAfterKill = 0;
};

// One request of `body` over TLS, sent as fast as it is taken; sending stops
// once an answer or the end of the connection comes.
struct TlsSender
{
    QSslSocket socket;
    QByteArray head;
    const QByteArray *body = nullptr;
    qsizetype sent = 0;
    QByteArray received;
    bool finished = false;

    void feed()
    {
        constexpr qsizetype slice = 256 * 1024;
        while (!finished && sent < head.size() + body->size()
            && socket.encryptedBytesToWrite() + socket.bytesToWrite() < slice) {
            const QByteArray part
                = sent < head.size() ? head.mid(sent) : body->mid(sent - head.size(), slice);
            sent += socket.write(part);
        }
    }
    int status() const { return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0; }
};

} // namespace

// deploy/run-cluster.sh with two servers on one PostgreSQL database behind
// HAProxy with TLS, used through the project's own client.
class tst_Cluster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeBodiesLeaveTheServersServing();
    void plansSurviveTheLossOfAServer();
    void refusesAnUntrustedCertificate();
    void cleanupTestCase();

private:
    std::unique_ptr<TestDatabase> m_pg;
    std::unique_ptr<ClusterProcess> m_cluster;
};

void tst_Cluster::initTestCase()
{
    if (!ClusterProcess::haproxyInstalled())
        QSKIP("haproxy is not installed (scripts/install-deps.sh installs it): the cluster "
              "test is skipped");
    m_pg = std::make_unique<TestDatabase>(
        QStringLiteral("postgresql"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*m_pg);
    m_cluster = std::make_unique<ClusterProcess>(
        m_pg->url(), 2, QStringList { QStringLiteral("--workers"), QStringLiteral("4") });
    QVERIFY2(m_cluster->start(), qPrintable(m_cluster->failure()));
    QCOMPARE(m_cluster->serverPids().size(), 2);
}

void tst_Cluster::cleanupTestCase()
{
    m_cluster.reset();
    m_pg.reset();
}

// Bodies of 16 MB at once through HAProxy, half of them without a session,
// to servers limited to 4 GB of address space: none aborts, and the
// cluster serves the next call.
void tst_Cluster::largeBodiesLeaveTheServersServing()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer's shadow memory does not fit in a 4 GB address space");
#endif
    constexpr int senders = 48; // within HAProxy's 64 connections per address
    for (qint64 pid : m_cluster->serverPids()) {
        rlimit limit { 4000000000, 4000000000 };
        QCOMPARE(::prlimit(pid_t(pid), RLIMIT_AS, &limit, nullptr), 0);
    }
    rpc::Client client(QStringLiteral("127.0.0.1"), m_cluster->port());
    client.setTls(true, m_cluster->caFile());
    const QString token = client.login(demoOperator, demoPassword);

    const QByteArray body
        = R"({"jsonrpc":"2.0","id":1,"method":"KRD06300.rdmPesqConsProd.GetServico","params":[{"bstr":")"
        + QByteArray(16 * 1024 * 1024 - 200, 'x') + R"("},{"bstr":"SUPERV"}]})";
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(m_cluster->caFile()));
    std::vector<std::unique_ptr<TlsSender>> all;
    for (int i = 0; i < senders; ++i) {
        auto sender = std::make_unique<TlsSender>();
        TlsSender *s = sender.get();
        s->body = &body;
        s->head = "POST /rpc HTTP/1.1\r\nHost: krd\r\nContent-Type: application/json\r\n"
            + (i % 2 == 0 ? "Authorization: Bearer " + token.toLatin1() + "\r\n" : QByteArray())
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        s->socket.setSslConfiguration(tls);
        connect(&s->socket, &QSslSocket::encrypted, this, [s] { s->feed(); });
        connect(&s->socket, &QSslSocket::encryptedBytesWritten, this, [s] { s->feed(); });
        connect(&s->socket, &QSslSocket::readyRead, this, [s] {
            s->received += s->socket.readAll();
            s->finished = s->finished || s->received.contains("\r\n\r\n");
        });
        connect(&s->socket, &QSslSocket::disconnected, this, [s] { s->finished = true; });
        connect(&s->socket, &QSslSocket::errorOccurred, this, [s] { s->finished = true; });
        s->socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_cluster->port());
        all.push_back(std::move(sender));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(all.begin(), all.end(), [](const auto &s) { return s->finished; }), 240000);

    QMap<int, int> statuses;
    for (int i = 0; i < senders; ++i) {
        const int status = all.at(i)->status();
        statuses[status] += 1;
        if (i % 2 == 1)
            QVERIFY2(status != 200, "a large body was taken without a session");
    }
    qInfo() << "48 bodies of 16 MB through HAProxy, by status:" << statuses;
    for (qint64 pid : m_cluster->serverPids())
        QCOMPARE(::kill(pid_t(pid), 0), 0); // still running
    QVERIFY(
        !client.call(QStringLiteral("KRD06300.rdmPesqConsProd.GetGrupFili")).toArray().isEmpty());
}

void tst_Cluster::plansSurviveTheLossOfAServer()
{
    constexpr int clients = 4;
    constexpr int plansBeforeKill = 8;
    constexpr int plansAfterKill = 3; // per client
    std::atomic<int> done { 0 };
    std::atomic<bool> killed { false };
    QList<Outcome> outcomes(clients);
    QList<QThread *> threads;
    for (int c = 0; c < clients; ++c) {
        threads.append(QThread::create([&, c] {
            Outcome &outcome = outcomes[c];
            rpc::Client client(QStringLiteral("127.0.0.1"), m_cluster->port());
            client.setTls(true, m_cluster->caFile());
            client.setTimeout(60000);
            PesqConsProdClient screen(client);
            try {
                client.login(demoOperator, demoPassword);
            } catch (const rpc::RpcError &e) {
                outcome.failures.append(QStringLiteral("login: ") + e.message());
                return;
            }
            for (int call = 0; call < 200 && outcome.plansAfterKill < plansAfterKill; ++call) {
                const bool afterKill = killed;
                try {
                    const QStringList answer = screen.proConsPlan(demoWeek());
                    outcome.plans.append(answer.value(0));
                    ++done;
                    if (afterKill)
                        ++outcome.plansAfterKill;
                } catch (const rpc::RpcError &e) {
                    outcome.failures.append(e.message());
                }
            }
        }));
        threads.last()->start();
    }

    QTRY_VERIFY_WITH_TIMEOUT(done >= plansBeforeKill, 120000);
    QCOMPARE(::kill(pid_t(m_cluster->serverPids().at(0)), SIGKILL), 0);
    killed = true;
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(180000));
        delete thread;
    }

    // Only the call under way on the killed server may fail, at most one per
    // client; the calls after it were answered by the other server.
    QStringList plans;
    int failures = 0;
    for (const Outcome &outcome : outcomes) {
        QVERIFY2(outcome.failures.size() <= 1, qPrintable(outcome.failures.join(u'\n')));
        QCOMPARE(outcome.plansAfterKill, plansAfterKill);
        failures += int(outcome.failures.size());
        plans += outcome.plans;
    }
    QVERIFY2(m_cluster->serverLog(1).contains(QStringLiteral("logged in")),
        qPrintable(m_cluster->serverLog(1)));

    // Every plan answered is there, whole, under its own number, and the same
    // request gave the same rows every time.
    QSqlDatabase &db = m_pg->db();
    QSet<QString> distinct;
    qint64 rowsOfFirst = -1;
    for (const QString &plan : plans) {
        QVERIFY2(plan.startsWith(u'_'), qPrintable(plan));
        QVERIFY2(
            !distinct.contains(plan), qPrintable(QStringLiteral("plan %1 given twice").arg(plan)));
        distinct.insert(plan);
        QSqlQuery rows(db);
        rows.prepare(QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?"));
        rows.addBindValue(plan.mid(1).toLongLong());
        QVERIFY(rows.exec() && rows.next());
        const qint64 count = rows.value(0).toLongLong();
        QVERIFY(count > 0);
        if (rowsOfFirst < 0)
            rowsOfFirst = count;
        QCOMPARE(count, rowsOfFirst);
        QSqlQuery owner(db);
        owner.prepare(QStringLiteral("SELECT CDOPERADOR FROM CONSPLANCAB WHERE NRCONSPLAN = ?"));
        owner.addBindValue(plan.mid(1).toLongLong());
        QVERIFY(owner.exec() && owner.next());
        QCOMPARE(owner.value(0).toString(), demoOperator);
    }
    // A call cut off on the killed server wrote nothing, or a whole plan whose
    // answer was lost (the call was made again elsewhere, or failed; the
    // purge removes such a plan): at most one per client, never a part of one.
    QSqlQuery headers(db);
    QVERIFY(headers.exec(QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB")) && headers.next());
    const int written = headers.value(0).toInt();
    const QString counts = QStringLiteral("%1 plans written, %2 answered, %3 calls failed")
                               .arg(written)
                               .arg(plans.size())
                               .arg(failures);
    QVERIFY2(written >= plans.size() && written <= plans.size() + clients, qPrintable(counts));
    QSqlQuery partial(db);
    QVERIFY(partial.exec(QStringLiteral(
        "SELECT COUNT(*) FROM CONSPLANCAB h WHERE NOT EXISTS (SELECT 1 FROM CONSPLAN p "
        "WHERE p.NRCONSPLAN = h.NRCONSPLAN)")));
    QVERIFY(partial.next());
    QCOMPARE(partial.value(0).toInt(), 0);
}

void tst_Cluster::refusesAnUntrustedCertificate()
{
    // The system's authorities do not know the cluster's own certificate.
    rpc::Client client(QStringLiteral("127.0.0.1"), m_cluster->port());
    client.setTls(true);
    try {
        client.login(demoOperator, demoPassword);
        QFAIL("logged in over a certificate nobody vouches for");
    } catch (const rpc::RpcError &e) {
        QCOMPARE(e.code(), int(rpc::RpcError::TransportError));
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("O certificado do servidor de aplicação em 127.0.0.1:%1 não "
                                    "foi aceito")
                         .arg(m_cluster->port())),
            qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(tst_Cluster)
#include "tst_Cluster.moc"
