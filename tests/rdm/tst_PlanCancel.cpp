// Server.Cancel against a real server whose plans stop at each stage until a
// test lets them go (--test-plan-pauses), on SQLite and PostgreSQL: a cancel
// stops a plan while it reads and while it writes, and nothing of it stays; a cancel that comes
// after the answer removes the plan; a cancel that comes before the call makes it end at once;
// another session's cancel reaches nothing. With a second server on the same
// database: a cancel received by the other server stops the plan, a late
// cancel received by a server started after the plan removes it, and a plan
// request sent again with the same request id is answered with the first
// plan, never written twice.

#include "platform/rpc/Dispatcher.h"
#include "platform/rpc/JsonCodec.h"
#include "tests/rdm/EngineFixtures.h"
#include "tests/rdm/PesqConsProdClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#include <map>
#include <memory>
#include <signal.h>

using rpc::Value;

namespace {

const QString cancelledText = QStringLiteral("Cálculo cancelado pelo usuário.");
const QString operatorCode = QStringLiteral("SUPERV");
const QStringList pausedPlans { QStringLiteral("--test-plan-pauses") };
const QString readStage = QStringLiteral("read");
const QString writtenStage = QStringLiteral("written");

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// By ProConsPlan, or with `views` by ProConsPlanVisoes.
PesqConsProdClient::Plan demoWeek(const std::optional<QString> &views = {})
{
    PesqConsProdClient::Plan plan
        = PesqConsProdClient::Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 8));
    plan.operatorCode = operatorCode;
    plan.views = views;
    return plan;
}

// The views a plan asks for in the rows that request one by ProConsPlanVisoes.
std::optional<QString> viewsOf(bool withViews)
{
    return withViews ? std::optional<QString>(QStringLiteral("CONSPLANSERVALFA")) : std::nullopt;
}

// The stops of one server's plans from now on: a plan stands at "read" and
// at "written" until it is cancelled or let go.
class Pauses
{
public:
    explicit Pauses(const TestServer &server)
        : m_server(server)
        , m_seen { { readStage, count(readStage) }, { writtenStage, count(writtenStage) } }
    { }

    // Waits until one more plan stands at `stage` than the last time.
    bool reached(const QString &stage)
    {
        const int expected = ++m_seen[stage];
        return QTest::qWaitFor([&] { return count(stage) >= expected; }, 60000);
    }
    // Lets go every plan that stands now.
    void letGo() const { ::kill(pid_t(m_server.processId()), SIGUSR1); }
    // Lets the next plan through both stages.
    bool letThrough()
    {
        if (!reached(readStage))
            return false;
        letGo();
        if (!reached(writtenStage))
            return false;
        letGo();
        return true;
    }
    int count(const QString &stage) const
    {
        return int(m_server.stderrText().count(
            QStringLiteral("test pause: plan stands at %1\n").arg(stage)));
    }

private:
    const TestServer &m_server;
    std::map<QString, int> m_seen;
};

} // namespace

class tst_PlanCancel : public QObject
{
    Q_OBJECT

private slots:
    void cancelStopsThePlan_data();
    void cancelStopsThePlan();
    void lateCancelRemovesThePlan_data();
    void lateCancelRemovesThePlan();
    void cancelBeforeTheCallEndsIt();
    void otherSessionReachesNothing();
    void planSentAgainIsWrittenOnce_data();
    void planSentAgainIsWrittenOnce();
    void planOfAServerThatDiedIsMadeAgain_data();
    void planOfAServerThatDiedIsMadeAgain();
    void refusedPlanSentAgainIsCheckedAgain();
    void requestIdOfAnotherCallIsRefused_data();
    void requestIdOfAnotherCallIsRefused();

private:
    void engines();
    PlanFixture *fixtureOf(const QString &engine);
    QString login(PlanFixture &fixture) const;
    // Posts one call with its request id and the session's token; the reply
    // is owned by the caller.
    QNetworkReply *post(const TestServer &server, const QString &token, const QString &requestId,
        const QString &method, const QList<rpc::Argument> &args);
    QNetworkReply *postPlan(const TestServer &server, const QString &token,
        const QString &requestId, const PesqConsProdClient::Plan &plan = demoWeek());
    QNetworkReply *postCancel(
        const TestServer &server, const QString &token, const QString &requestId);
    // A second server on the fixture's database, plans slowed down alike.
    static std::unique_ptr<TestServer> secondServer(const PlanFixture &fixture);
    static Value answerOf(QNetworkReply *reply);
    static int planRows(const PlanFixture &fixture);
    static int planCount(const PlanFixture &fixture);

    EngineFixtures fixtures;
    QNetworkAccessManager network;
};

void tst_PlanCancel::engines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

PlanFixture *tst_PlanCancel::fixtureOf(const QString &engine)
{
    QString failure;
    bool skip = false;
    PlanFixture *fixture = fixtures.fixture(engine, &failure, &skip, pausedPlans);
    if (!fixture && !skip)
        qFatal("%s", qPrintable(failure));
    return fixture;
}

QString tst_PlanCancel::login(PlanFixture &fixture) const
{
    rpc::Client client(fixture.server().host(), fixture.server().port());
    return client.login(operatorCode, fixture.password(operatorCode));
}

QNetworkReply *tst_PlanCancel::post(const TestServer &server, const QString &token,
    const QString &requestId, const QString &method, const QList<rpc::Argument> &args)
{
    rpc::Request request;
    request.id = QJsonValue(1);
    request.method = method;
    for (const rpc::Argument &arg : args) {
        request.params.append(arg.value);
        request.byRef.append(arg.byRef);
    }
    QNetworkRequest http(QUrl(QStringLiteral("http://%1/rpc").arg(server.address())));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    http.setRawHeader(rpc::Dispatcher::requestIdHeader(), requestId.toLatin1());
    return network.post(http, rpc::JsonCodec::encodeRequest(request));
}

QNetworkReply *tst_PlanCancel::postPlan(const TestServer &server, const QString &token,
    const QString &requestId, const PesqConsProdClient::Plan &plan)
{
    return post(server, token, requestId, PesqConsProdClient::proConsPlanMethod(plan),
        PesqConsProdClient::proConsPlanArguments(plan));
}

QNetworkReply *tst_PlanCancel::postCancel(
    const TestServer &server, const QString &token, const QString &requestId)
{
    return post(server, token, newRequestId(), rpc::Dispatcher::cancelMethod(),
        { rpc::Argument { Value(requestId), false } });
}

std::unique_ptr<TestServer> tst_PlanCancel::secondServer(const PlanFixture &fixture)
{
    auto server = std::make_unique<TestServer>(fixture.url(), pausedPlans);
    if (!server->start())
        qFatal("%s", qPrintable(server->failure()));
    return server;
}

Value tst_PlanCancel::answerOf(QNetworkReply *reply)
{
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 60000))
        return Value();
    const rpc::Reply decoded = rpc::JsonCodec::decodeAnswer(reply->readAll());
    return decoded.error ? Value(decoded.error->message()) : decoded.answer.value;
}

int tst_PlanCancel::planRows(const PlanFixture &fixture)
{
    int rows = 0;
    for (const char *table : { "CONSPLANCAB", "CONSPLAN", "CONSPLANPROD", "CONSPLANALFA",
             "CONSPLANSERV", "CONSPLANSERVALFA", "LISTAPRODCAB", "LISTAPROD" }) {
        QSqlQuery query(fixture.db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            || !query.next())
            return -1;
        rows += query.value(0).toInt();
    }
    return rows;
}

int tst_PlanCancel::planCount(const PlanFixture &fixture)
{
    QSqlQuery query(fixture.db());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_PlanCancel::cancelStopsThePlan_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("otherServer");
    QTest::addColumn<bool>("withViews");
    // The plan stands once after reading and once inside its write
    // transaction. Behind the proxy a call and its cancel may well reach
    // different servers.
    for (const char *engine : { "sqlite", "postgresql" }) {
        for (const bool other : { false, true }) {
            const char *where = other ? "other server" : "same server";
            QTest::addRow("%s, while reading, %s", engine, where)
                << engine << readStage << other << false;
            QTest::addRow("%s, while writing, %s", engine, where)
                << engine << writtenStage << other << false;
        }
        QTest::addRow("%s, while writing, other server, views asked", engine)
            << engine << writtenStage << true << true;
    }
}

void tst_PlanCancel::cancelStopsThePlan()
{
    QFETCH(QString, engine);
    QFETCH(QString, stage);
    QFETCH(bool, otherServer);
    QFETCH(bool, withViews);
    PlanFixture *fixture = fixtureOf(engine);
    if (!fixture)
        QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    const std::unique_ptr<TestServer> other = otherServer ? secondServer(*fixture) : nullptr;
    const TestServer &cancelling = other ? *other : fixture->server();
    const QString token = login(*fixture);
    const QString stranger = login(*fixture);
    const int before = planRows(*fixture);

    const QString id = newRequestId();
    Pauses pauses(fixture->server());
    std::unique_ptr<QNetworkReply> plan(
        postPlan(fixture->server(), token, id, demoWeek(viewsOf(withViews))));
    QVERIFY(pauses.reached(readStage));
    if (stage == writtenStage) {
        pauses.letGo();
        QVERIFY(pauses.reached(writtenStage));
    }
    std::unique_ptr<QNetworkReply> cancel(postCancel(cancelling, token, id));
    // SQLite has one writer: while the plan writes, another server can
    // record the cancel only once the plan has committed, and then removes
    // the plan that was answered (the client deletes such a plan too).
    const bool afterTheWrite = other && engine == QLatin1String("sqlite") && stage == writtenStage;
    if (afterTheWrite)
        pauses.letGo();
    QCOMPARE(answerOf(cancel.get()).toBool(), true);
    // Another session's cancel is refused and changes nothing.
    std::unique_ptr<QNetworkReply> refused(postCancel(cancelling, stranger, id));
    QCOMPARE(answerOf(refused.get()).toBool(), false);
    const QList<Value> answer = answerOf(plan.get()).toArray();
    QCOMPARE(answer.size(), 2);
    // Never let go otherwise, the plan could only end by its cancel.
    if (!afterTheWrite || !answer.at(0).toString().startsWith(u'_')) {
        QCOMPARE(answer.at(0).toString(), cancelledText);
        QCOMPARE(answer.at(1).toString(), QString());
    }
    QCOMPARE(planRows(*fixture), before);
}

void tst_PlanCancel::lateCancelRemovesThePlan_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("restarted");
    for (const char *engine : { "sqlite", "postgresql" }) {
        QTest::addRow("%s", engine) << engine << false;
        // The server that wrote the plan is gone; the one that gets the
        // cancel never saw the plan.
        QTest::addRow("%s, after a restart", engine) << engine << true;
    }
}

// The caller gave up before the answer reached it: the plan it never saw goes.
void tst_PlanCancel::lateCancelRemovesThePlan()
{
    QFETCH(QString, engine);
    QFETCH(bool, restarted);
    PlanFixture *fixture = fixtureOf(engine);
    if (!fixture)
        QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    const QString token = login(*fixture);
    const int before = planRows(*fixture);

    const QString id = newRequestId();
    std::unique_ptr<TestServer> writing = restarted ? secondServer(*fixture) : nullptr;
    Pauses pauses(writing ? *writing : fixture->server());
    std::unique_ptr<QNetworkReply> plan(
        postPlan(writing ? *writing : fixture->server(), token, id));
    QVERIFY(pauses.letThrough());
    const QList<Value> answer = answerOf(plan.get()).toArray();
    QCOMPARE(answer.size(), 2);
    QVERIFY2(answer.at(0).toString().startsWith(u'_'), qPrintable(answer.at(0).toString()));
    QVERIFY(planRows(*fixture) > before);
    std::unique_ptr<TestServer> cancelling;
    if (restarted) {
        QCOMPARE(writing->stop(), 0);
        cancelling = secondServer(*fixture);
    }
    const TestServer &server = cancelling ? *cancelling : fixture->server();

    std::unique_ptr<QNetworkReply> cancel(postCancel(server, token, id));
    QCOMPARE(answerOf(cancel.get()).toBool(), true);
    QCOMPARE(planRows(*fixture), before);
    std::unique_ptr<QNetworkReply> again(postCancel(server, token, id));
    QCOMPARE(answerOf(again.get()).toBool(), false);
}

void tst_PlanCancel::cancelBeforeTheCallEndsIt()
{
    PlanFixture *fixture = fixtureOf(QStringLiteral("sqlite"));
    QVERIFY(fixture);
    const QString token = login(*fixture);
    const int before = planRows(*fixture);

    const QString id = newRequestId();
    std::unique_ptr<QNetworkReply> cancel(postCancel(fixture->server(), token, id));
    QCOMPARE(answerOf(cancel.get()).toBool(), false);
    const Pauses pauses(fixture->server());
    const int reads = pauses.count(readStage);
    std::unique_ptr<QNetworkReply> plan(postPlan(fixture->server(), token, id));
    // Answered although never let go: it ended before it read anything.
    QCOMPARE(answerOf(plan.get()).toArray().value(0).toString(), cancelledText);
    QCOMPARE(pauses.count(readStage), reads);
    QCOMPARE(planRows(*fixture), before);
}

void tst_PlanCancel::otherSessionReachesNothing()
{
    PlanFixture *fixture = fixtureOf(QStringLiteral("sqlite"));
    QVERIFY(fixture);
    const QString token = login(*fixture);
    const QString stranger = login(*fixture);
    const int before = planRows(*fixture);

    const QString id = newRequestId();
    Pauses pauses(fixture->server());
    std::unique_ptr<QNetworkReply> plan(postPlan(fixture->server(), token, id));
    QVERIFY(pauses.reached(readStage));
    std::unique_ptr<QNetworkReply> cancel(postCancel(fixture->server(), stranger, id));
    QCOMPARE(answerOf(cancel.get()).toBool(), false);
    pauses.letGo();
    QVERIFY(pauses.reached(writtenStage));
    pauses.letGo();
    const QList<Value> answer = answerOf(plan.get()).toArray();
    QVERIFY2(answer.value(0).toString().startsWith(u'_'), qPrintable(answer.value(0).toString()));
    QVERIFY(planRows(*fixture) > before);

    // The stranger's cancel left nothing behind for the owner's call either.
    std::unique_ptr<QNetworkReply> late(postCancel(fixture->server(), stranger, id));
    QCOMPARE(answerOf(late.get()).toBool(), false);
    std::unique_ptr<QNetworkReply> own(postCancel(fixture->server(), token, id));
    QCOMPARE(answerOf(own.get()).toBool(), true);
    QCOMPARE(planRows(*fixture), before);
}

void tst_PlanCancel::planSentAgainIsWrittenOnce_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<bool>("withViews");
    for (const char *engine : { "sqlite", "postgresql" }) {
        QTest::addRow("%s, after the answer", engine) << engine << false << false;
        QTest::addRow("%s, while the first runs", engine) << engine << true << false;
        QTest::addRow("%s, while the first runs, views asked", engine) << engine << true << true;
    }
}

// A client that lost the answer (or a proxy that lost the server) sends the
// same call again, with the same request id, maybe to the other server.
void tst_PlanCancel::planSentAgainIsWrittenOnce()
{
    QFETCH(QString, engine);
    QFETCH(bool, whileRunning);
    QFETCH(bool, withViews);
    PlanFixture *fixture = fixtureOf(engine);
    if (!fixture)
        QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    const std::unique_ptr<TestServer> other = secondServer(*fixture);
    const QString token = login(*fixture);
    const int before = planCount(*fixture);

    const QString id = newRequestId();
    const PesqConsProdClient::Plan request = demoWeek(viewsOf(withViews));
    Pauses pauses(fixture->server());
    std::unique_ptr<QNetworkReply> first(postPlan(fixture->server(), token, id, request));
    Value firstAnswer;
    if (!whileRunning) {
        QVERIFY(pauses.letThrough());
        firstAnswer = answerOf(first.get());
    } else {
        QVERIFY(pauses.reached(readStage));
    }
    std::unique_ptr<QNetworkReply> again(postPlan(*other, token, id, request));
    if (whileRunning) {
        // The other server waits for the first call's plan; then it is let go.
        const QString waiting = QStringLiteral("plan request %1 runs on").arg(id);
        QVERIFY(QTest::qWaitFor([&] { return other->stderrText().contains(waiting); }, 60000));
        pauses.letGo();
        QVERIFY(pauses.reached(writtenStage));
        pauses.letGo();
    }
    const Value againAnswer = answerOf(again.get());
    if (whileRunning)
        firstAnswer = answerOf(first.get());

    const QList<Value> answer = firstAnswer.toArray();
    QCOMPARE(answer.size(), 2);
    QVERIFY2(answer.at(0).toString().startsWith(u'_'), qPrintable(answer.at(0).toString()));
    QCOMPARE(againAnswer.toArray().value(0).toString(), answer.at(0).toString());
    QCOMPARE(againAnswer.toArray().value(1).toString(), answer.at(1).toString());
    QCOMPARE(planCount(*fixture), before + 1);
}

void tst_PlanCancel::planOfAServerThatDiedIsMadeAgain_data()
{
    engines();
}

// The server died while it computed the plan; the call sent again to another
// server is made there at once, not after the dead one's request has aged.
void tst_PlanCancel::planOfAServerThatDiedIsMadeAgain()
{
    QFETCH(QString, engine);
    PlanFixture *fixture = fixtureOf(engine);
    if (!fixture)
        QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    const QString token = login(*fixture);
    const int before = planCount(*fixture);

    const QString id = newRequestId();
    const std::unique_ptr<TestServer> dying = secondServer(*fixture);
    std::unique_ptr<QNetworkReply> first(postPlan(*dying, token, id));
    QVERIFY(Pauses(*dying).reached(readStage));
    QCOMPARE(::kill(pid_t(dying->processId()), SIGKILL), 0);
    QCOMPARE(dying->waitForExit(), -1);
    QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), 60000); // with no answer

    Pauses pauses(fixture->server());
    std::unique_ptr<QNetworkReply> again(postPlan(fixture->server(), token, id));
    QVERIFY(pauses.letThrough());
    const QList<Value> answer = answerOf(again.get()).toArray();
    QVERIFY2(answer.value(0).toString().startsWith(u'_'), qPrintable(answer.value(0).toString()));
    // Taken over because the dead server is known to be gone, not because
    // its request aged (SharedPlanRequests::staleSeconds).
    const QString log = fixture->server().stderrText();
    QVERIFY2(log.contains(QRegularExpression(
                 QStringLiteral("plan request %1 taken over from \\S+ \\(that server is gone\\)")
                     .arg(id))),
        qPrintable(log));
    QCOMPARE(planCount(*fixture), before + 1);
}

// A refused plan leaves no record behind: sent again, even to the other
// server, it is checked again at once.
void tst_PlanCancel::refusedPlanSentAgainIsCheckedAgain()
{
    PlanFixture *fixture = fixtureOf(QStringLiteral("sqlite"));
    QVERIFY(fixture);
    const std::unique_ptr<TestServer> other = secondServer(*fixture);
    const QString token = login(*fixture);
    PesqConsProdClient::Plan plan = demoWeek();
    plan.group = QStringLiteral("NENHUM");
    const QString refusal = QStringLiteral("Grupo de filiais não cadastrado.");

    const QString id = newRequestId();
    std::unique_ptr<QNetworkReply> first(postPlan(fixture->server(), token, id, plan));
    QCOMPARE(answerOf(first.get()).toArray().value(0).toString(), refusal);
    std::unique_ptr<QNetworkReply> again(postPlan(*other, token, id, plan));
    QCOMPARE(answerOf(again.get()).toArray().value(0).toString(), refusal);
    // It found no request of the first call to wait for or take over.
    QVERIFY2(!other->stderrText().contains(QStringLiteral("plan request %1").arg(id)),
        qPrintable(other->stderrText()));
}

void tst_PlanCancel::requestIdOfAnotherCallIsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("change");
    for (const char *engine : { "sqlite", "postgresql" }) {
        QTest::addRow("%s, a longer period", engine) << engine << "period";
        QTest::addRow("%s, other kinds", engine) << engine << "kinds";
        QTest::addRow("%s, the method with views", engine) << engine << "views";
    }
}

// A request id names one call: the same id with other arguments (or the
// other plan method) gets a clear refusal, never the first call's plan.
void tst_PlanCancel::requestIdOfAnotherCallIsRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, change);
    PlanFixture *fixture = fixtureOf(engine);
    if (!fixture)
        QSKIP("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    const QString token = login(*fixture);
    const int before = planCount(*fixture);
    const QString id = newRequestId();
    const PesqConsProdClient::Plan first = demoWeek();
    Pauses pauses(fixture->server());
    std::unique_ptr<QNetworkReply> reply(postPlan(fixture->server(), token, id, first));
    QVERIFY(pauses.letThrough());
    const QString plan = answerOf(reply.get()).toArray().value(0).toString();
    QVERIFY2(plan.startsWith(u'_'), qPrintable(plan));

    PesqConsProdClient::Plan other = first;
    if (change == QLatin1String("period"))
        other.final = first.final.addDays(21);
    else if (change == QLatin1String("kinds"))
        other.kinds = QStringLiteral("CXX");
    else
        other.views = QString();
    reply.reset(postPlan(fixture->server(), token, id, other));
    const QString refusal = answerOf(reply.get()).toArray().value(0).toString();
    QCOMPARE(refusal,
        QStringLiteral("O identificador de requisição \"%1\" já foi usado com outros "
                       "argumentos: uma nova requisição precisa de um novo identificador.")
            .arg(id));
    QCOMPARE(planCount(*fixture), before + 1);

    // The first call itself, sent again, still gets its plan.
    reply.reset(postPlan(fixture->server(), token, id, first));
    QCOMPARE(answerOf(reply.get()).toArray().value(0).toString(), plan);
}

QTEST_MAIN(tst_PlanCancel)
#include "tst_PlanCancel.moc"
