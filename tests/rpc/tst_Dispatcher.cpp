#include "platform/rpc/Dispatcher.h"
#include "platform/rpc/JsonCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>

using rpc::CallContext;
using rpc::Dispatcher;
using rpc::JsonCodec;
using rpc::RpcError;
using rpc::Value;

namespace {

// The one token that OneSession accepts; handle() sends it unless a test passes another.
const QString goodToken = QStringLiteral("token-of-0001");

// Knows one session; the real one (over the database) is tested with the server.
class OneSession : public rpc::Authenticator
{
public:
    QString login(CallContext &, const QString &operatorCode, const QString &password) override
    {
        // Checked before the password, so this operator code raises a plain exception whatever the
        // password. It plays a database driver failing in the middle of a login.
        if (operatorCode == QLatin1String("BOOM"))
            throw std::runtime_error("ERROR: invalid byte sequence for encoding \"UTF8\": 0x00");
        // An unknown operator and a wrong password get the same text, so the answer doesn't tell
        // which of the two was wrong.
        if (operatorCode != QLatin1String("0001") || password != QLatin1String("s"))
            throw RpcError(RpcError::LoginRefused, QStringLiteral("Operador ou senha inválidos."));
        return goodToken;
    }
    // An empty text means that the token has no session. The refusedCall rows expect
    // InvalidSession both for an empty token and for an unknown one.
    QString operatorOf(CallContext &, const QString &token) override
    {
        return token == goodToken ? QStringLiteral("0001") : QString();
    }
};

// Fifteen types in call order. Position 5 is the only i4, which is why the wrong-type rows replace
// that argument; positions 11 and 14 are the booleans.
QList<Value::Type> proConsPlanParameters()
{
    using T = Value::Type;
    return { T::Date, T::Date, T::BStr, T::BStr, T::I4, T::BStr, T::BStr, T::BStr, T::BStr, T::BStr,
        T::Bool, T::BStr, T::BStr, T::Bool, T::BStr };
}

// Joins the pieces without escaping, so params must already be JSON text. call("Server.Modules")
// gives {"jsonrpc":"2.0","id":1,"method":"Server.Modules","params":[]}.
QByteArray call(const char *method, const QByteArray &params = "[]")
{
    return QByteArray(R"({"jsonrpc":"2.0","id":1,"method":")") + method + R"(","params":)" + params
        + "}";
}

// Builds arguments that fit proConsPlanParameters(), except that the caller supplies the JSON of
// the fifth. A count of 14 drops the last argument and leaves the others valid. The texts are
// marked by reference; the dates and booleans are not.
QByteArray proConsPlanParams(const char *fifth, int count = 15)
{
    QByteArray params = "[";
    // Counts from 1 so that the positions match those in the dispatcher's messages and in the
    // byRef keys.
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            params += ",";
        if (i == 5)
            params += fifth;
        else if (i <= 2)
            params += R"({"date":45651})";
        else if (i == 11 || i == 14)
            params += R"({"bool":true})";
        else
            params += R"({"bstr":"x","byref":true})";
    }
    return params + "]";
}

} // namespace

class tst_Dispatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handshake();
    void refusedCall_data();
    void refusedCall();
    void internalFaultsAreNotShown_data();
    void internalFaultsAreNotShown();
    void standardClientsAreAnswered_data();
    void standardClientsAreAnswered();
    void nullIsAnEmptyText();
    void writeBackOfChangedByRefArguments();
    void operatorOfTheSessionReachesTheMethod();
    void login_data();
    void login();
    void moduleNamesAreUnique_data();
    void moduleNamesAreUnique();
    void handleFromManyThreads();

private:
    rpc::Reply handle(const QByteArray &body, const QString &token = goodToken);

    std::unique_ptr<Dispatcher> m_dispatcher;
    // A copy of what DelConsPlan last received; its size shows whether the method ran at all.
    QList<Value> m_lastArgs;
};

// Qt Test runs this before each test function and again for each data row, so no row sees a
// dispatcher changed by another.
void tst_Dispatcher::init()
{
    m_dispatcher = std::make_unique<Dispatcher>();
    m_dispatcher->setAuthenticator(std::make_shared<OneSession>());
    auto module
        = std::make_shared<rpc::RemoteDataModule>(QStringLiteral("KRD06300.rdmPesqConsProd"));
    module->addMethod(QStringLiteral("ProConsPlan"), proConsPlanParameters(),
        [](CallContext &, QList<Value> &args) {
            // Index 14 here is argument 15 in the answer: the list counts from 0, the protocol
            // from 1.
            args[14] = Value(QStringLiteral("_0001001_"));
            return Value(QList<Value> { Value(QStringLiteral("_17")), Value(QStringLiteral("4")) });
        });
    // Captures the test object, so the module must not be called after that object is gone.
    module->addMethod(QStringLiteral("DelConsPlan"), { Value::Type::BStr },
        [this](CallContext &, QList<Value> &args) {
            m_lastArgs = args;
            return Value(QString());
        });
    // Leaves argument 1 alone, changes 2 and 3, and writes 4 back with its own value. Together
    // with the byref flags of the call, this covers each case of the write-back rule.
    module->addMethod(QStringLiteral("Touch"),
        { Value::Type::BStr, Value::Type::BStr, Value::Type::BStr, Value::Type::BStr },
        [](CallContext &, QList<Value> &args) {
            args[1] = Value(QStringLiteral("changed"));
            args[2] = Value(QStringLiteral("changed"));
            args[3] = Value(args.at(3).toString()); // the same value again
            return Value();
        });
    // Returns the operator code found in the context, which shows what the dispatcher put there
    // from the session.
    module->addMethod(QStringLiteral("Who"), {},
        [](CallContext &context, QList<Value> &) { return Value(context.operatorCode); });
    // The return type must be spelled out: a body that only throws would be deduced as void and
    // would not fit a method returning a Value.
    module->addMethod(QStringLiteral("Boom"), {}, [](CallContext &, QList<Value> &) -> Value {
        throw std::runtime_error("tabela CONSPLAN inacessível");
    });
    m_dispatcher->registerModule(module);
    // Without this, arguments left by an earlier test could make nullIsAnEmptyText() pass though
    // its own call never arrived.
    m_lastArgs.clear();
}

void tst_Dispatcher::cleanup()
{
    m_dispatcher.reset();
}

// Starts with a new context on each call, so no operator code carries over from the last one.
// decodeAnswer() throws on a malformed answer, so each test using this helper also checks the form
// of the answer.
rpc::Reply tst_Dispatcher::handle(const QByteArray &body, const QString &token)
{
    CallContext context;
    context.peer = QStringLiteral("test");
    context.bearerToken = token;
    return JsonCodec::decodeAnswer(m_dispatcher->handle(body, context));
}

void tst_Dispatcher::handshake()
{
    const rpc::Reply reply = handle(call("Server.Modules"), QString());
    QVERIFY(!reply.error);
    QVERIFY(reply.answer.value
        == Value(QList<Value> { Value(QStringLiteral("KRD06300.rdmPesqConsProd")) }));

    // A fractional id is discouraged, not invalid: it comes back as it was sent.
    const rpc::Reply fractional
        = handle(R"({"jsonrpc":"2.0","id":1.5,"method":"Server.Modules","params":[]})", QString());
    QVERIFY(!fractional.error);
    QCOMPARE(fractional.id.toDouble(), 1.5);
}

void tst_Dispatcher::refusedCall_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QString session = QStringLiteral("Sessão inválida: faça login no servidor de aplicação.");
    QTest::newRow("garbage") << QByteArray("%%%") << goodToken << int(RpcError::ParseError)
                             << "malformed JSON in the request at offset 1: illegal value";
    QTest::newRow("a top-level string")
        << QByteArray(R"("hello")") << goodToken << int(RpcError::InvalidRequest)
        << "the request must be a JSON object or an array of them";
    QTest::newRow("a top-level null")
        << QByteArray("null") << goodToken << int(RpcError::InvalidRequest)
        << "the request must be a JSON object or an array of them";
    QTest::newRow("no token") << call("KRD06300.rdmPesqConsProd.Who") << QString()
                              << int(RpcError::InvalidSession) << session;
    QTest::newRow("unknown token") << call("KRD06300.rdmPesqConsProd.Who") << "forged"
                                   << int(RpcError::InvalidSession) << session;
    QTest::newRow("unknown method without a token")
        << call("KRD06300.rdmPesqConsProd.Nope") << QString() << int(RpcError::MethodNotFound)
        << R"(KRD06300.rdmPesqConsProd has no method "Nope")";
    QTest::newRow("named arguments")
        << call("KRD06300.rdmPesqConsProd.Who", R"({"a":{"i4":1}})") << goodToken
        << int(RpcError::InvalidParams)
        << R"(named arguments are not accepted: "params" must be an array (arguments are positional))";
    QTest::newRow("empty batch") << QByteArray("[]") << goodToken << int(RpcError::InvalidRequest)
                                 << "a batch holds from 1 to 100 requests";
    QTest::newRow("unknown module")
        << call("KRD06300.rdmOutro.Who") << goodToken << int(RpcError::MethodNotFound)
        << R"(unknown remote data module "KRD06300.rdmOutro")";
    QTest::newRow("unknown method")
        << call("KRD06300.rdmPesqConsProd.GetTudo") << goodToken << int(RpcError::MethodNotFound)
        << R"(KRD06300.rdmPesqConsProd has no method "GetTudo")";
    QTest::newRow("method name without a module")
        << call("Who") << goodToken << int(RpcError::MethodNotFound)
        << R"("Who" is not a method name of the form MODULE.METHOD)";
    QTest::newRow("one argument too few")
        << call("KRD06300.rdmPesqConsProd.ProConsPlan", proConsPlanParams(R"({"i4":0})", 14))
        << goodToken << int(RpcError::InvalidParams)
        << "KRD06300.rdmPesqConsProd.ProConsPlan: expected 15 arguments, got 14";
    QTest::newRow("text where an i4 is declared")
        << call("KRD06300.rdmPesqConsProd.ProConsPlan", proConsPlanParams(R"({"bstr":"0"})"))
        << goodToken << int(RpcError::InvalidParams)
        << "KRD06300.rdmPesqConsProd.ProConsPlan: argument 5 must be i4, got bstr";
    QTest::newRow("null where an i4 is declared")
        << call("KRD06300.rdmPesqConsProd.ProConsPlan", proConsPlanParams(R"({"null":null})"))
        << goodToken << int(RpcError::InvalidParams)
        << "KRD06300.rdmPesqConsProd.ProConsPlan: argument 5 must be i4, got null";
    QTest::newRow("argument to a method without parameters")
        << call("KRD06300.rdmPesqConsProd.Who", R"([{"i4":1}])") << goodToken
        << int(RpcError::InvalidParams)
        << "KRD06300.rdmPesqConsProd.Who: expected 0 arguments, got 1";
    QTest::newRow("argument to the handshake")
        << call("Server.Modules", R"([{"i4":1}])") << QString() << int(RpcError::InvalidParams)
        << "Server.Modules: expected 0 arguments, got 1";
}

void tst_Dispatcher::internalFaultsAreNotShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("pattern"); // what the caller reads

    // The ten hexadecimal digits can't be known beforehand, so the answer is matched by pattern.
    // The anchors at both ends leave no room for extra text.
    const QString generic = QStringLiteral(
        R"(^Falha no servidor de aplicação \(ocorrência [0-9a-f]{10}\)\. Detalhes no registro do servidor\.$)");
    QTest::newRow("exception inside a method") << call("KRD06300.rdmPesqConsProd.Boom") << goodToken
                                               << int(RpcError::InternalError) << generic;
    // A failure inside the authenticator must read just like a wrong password, with the same code,
    // so the caller learns nothing of the driver error.
    QTest::newRow("driver error during a login")
        << call("Server.Login", R"([{"bstr":"BOOM"},{"bstr":"s"}])") << QString()
        << int(RpcError::LoginRefused) << QStringLiteral(R"(^Operador ou senha inválidos\.$)");
}

void tst_Dispatcher::internalFaultsAreNotShown()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, token);
    QFETCH(int, code);
    QFETCH(QString, pattern);

    const rpc::Reply reply = handle(body, token);
    QVERIFY(reply.error);
    QCOMPARE(reply.error->code(), code);
    QVERIFY2(QRegularExpression(pattern).match(reply.error->message()).hasMatch(),
        qPrintable(reply.error->message()));
    // These two words occur in the exceptions thrown by Boom and by OneSession::login(); finding
    // either would mean that the inner text reached the caller.
    QVERIFY(!reply.error->message().contains(QStringLiteral("CONSPLAN")));
    QVERIFY(!reply.error->message().contains(QStringLiteral("UTF8")));
}

void tst_Dispatcher::standardClientsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answers"); // "id:code" of each answer, code 0 for a result

    // Without an "id" member a request is a notification, for which JSON-RPC gives no answer.
    const QByteArray notify = R"({"jsonrpc":"2.0","method":"KRD06300.rdmPesqConsProd.Who"})";
    const QByteArray badNotify = R"({"jsonrpc":"2.0","method":"KRD06300.rdmPesqConsProd.Nope"})";
    QTest::newRow("notification") << notify << QString();
    // Even an error is kept silent when the request is a notification.
    QTest::newRow("notification of an unknown method") << badNotify << QString();
    // An id of null is still an id, so this is a request and gets an answer.
    QTest::newRow("id of null is echoed")
        << QByteArray(R"({"jsonrpc":"2.0","id":null,"method":"KRD06300.rdmPesqConsProd.Who"})")
        << "null:0";
    // The third request gets the id "b" by text replacement, which tells the two answers apart.
    // The notification between them leaves no gap: 0 for the first, then -32601 for the unknown
    // method.
    QTest::newRow("batch, notification left out")
        << "[" + call("KRD06300.rdmPesqConsProd.Who") + "," + notify + ","
            + call("KRD06300.rdmPesqConsProd.Nope").replace(R"("id":1)", R"("id":"b")") + "]"
        << "1:0,b:-32601";
    // With nothing to answer, the body must be empty rather than an empty array "[]".
    QTest::newRow("batch of notifications only")
        << "[" + notify + "," + badNotify + "]" << QString();
    // The 7 has no id to echo, so its error carries null. It doesn't stop the valid request after
    // it.
    QTest::newRow("batch with a member that is no request")
        << "[7," + call("KRD06300.rdmPesqConsProd.Who") + "]"
        << "null:-32600,1:0";
}

void tst_Dispatcher::standardClientsAreAnswered()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, answers);

    CallContext context;
    context.peer = QStringLiteral("test");
    context.bearerToken = goodToken;
    // Takes the raw bytes instead of using handle(), because a batch gives several answers and a
    // notification gives none.
    const QByteArray raw = m_dispatcher->handle(body, context);
    QStringList seen;
    const QJsonDocument document = QJsonDocument::fromJson(raw);
    // A single answer is wrapped in an array so that the loop below reads both forms alike.
    const QJsonArray list
        = document.isArray() ? document.array() : QJsonArray { document.object() };
    for (const QJsonValue &answer : list) {
        const QJsonObject object = answer.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        // An answer without "error" falls through the empty object to code 0, which marks a
        // result. Success for id 1 thus reads "1:0".
        seen.append(QStringLiteral("%1:%2")
                        .arg(id.isNull()        ? QStringLiteral("null")
                                : id.isString() ? id.toString()
                                                : QString::number(id.toInt()))
                        .arg(object.value(QStringLiteral("error"))
                                 .toObject()
                                 .value(QStringLiteral("code"))
                                 .toInt()));
    }
    // The test for an empty body is needed: an empty document would pass through the loop as one
    // empty object and read "0:0".
    QCOMPARE(raw.isEmpty() ? QString() : seen.join(u','), answers);
}

// Compares the message before the code, so that a failing row shows the full text it got.
void tst_Dispatcher::refusedCall()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, token);
    QFETCH(int, code);
    QFETCH(QString, message);

    const rpc::Reply reply = handle(body, token);
    QVERIFY(reply.error);
    QCOMPARE(reply.error->message(), message);
    QCOMPARE(reply.error->code(), code);
}

// The declared type is bstr, and null is let through to the method, where it reads as an empty
// text.
void tst_Dispatcher::nullIsAnEmptyText()
{
    const rpc::Reply reply
        = handle(call("KRD06300.rdmPesqConsProd.DelConsPlan", R"([{"null":null,"byref":true}])"));
    QVERIFY(!reply.error);
    QCOMPARE(m_lastArgs.size(), 1);
    QCOMPARE(m_lastArgs.at(0).toString(), QString());
}

void tst_Dispatcher::writeBackOfChangedByRefArguments()
{
    const rpc::Reply plan
        = handle(call("KRD06300.rdmPesqConsProd.ProConsPlan", proConsPlanParams(R"({"i4":0})")));
    QVERIFY(!plan.error);
    // Of the many texts sent by reference only argument 15 comes back, because only its value
    // changed from the "x" that was sent.
    QCOMPARE(plan.answer.byRef.keys(), QList<int>({ 15 }));
    QVERIFY(plan.answer.byRef.value(15) == Value(QStringLiteral("_0001001_")));

    // 2 by reference and changed; 3 changed but passed by value; 4 by reference, rewritten with its
    // own value.
    const rpc::Reply touch = handle(call("KRD06300.rdmPesqConsProd.Touch",
        R"([{"bstr":"a","byref":true},{"bstr":"b","byref":true},{"bstr":"c"},)"
        R"({"bstr":"d","byref":true}])"));
    QVERIFY(!touch.error);
    QCOMPARE(touch.answer.byRef.keys(), QList<int>({ 2 }));
    QVERIFY(touch.answer.byRef.value(2) == Value(QStringLiteral("changed")));
}

// The token goes to operatorOf(), its "0001" into the context, and Who returns it from there.
void tst_Dispatcher::operatorOfTheSessionReachesTheMethod()
{
    const rpc::Reply reply = handle(call("KRD06300.rdmPesqConsProd.Who"));
    QVERIFY(!reply.error);
    QVERIFY(reply.answer.value == Value(QStringLiteral("0001")));
}

void tst_Dispatcher::login_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");

    QTest::newRow("right password")
        << QByteArray(R"([{"bstr":"0001"},{"bstr":"s"}])") << goodToken << QString();
    QTest::newRow("wrong password") << QByteArray(R"([{"bstr":"0001"},{"bstr":"x"}])") << QString()
                                    << "Operador ou senha inválidos.";
    // The argument count is checked before the authenticator is asked, so the message names the
    // method instead of refusing the login.
    QTest::newRow("password missing") << QByteArray(R"([{"bstr":"0001"}])") << QString()
                                      << "Server.Login: expected 2 arguments, got 1";
}

void tst_Dispatcher::login()
{
    QFETCH(QByteArray, params);
    QFETCH(QString, token);
    QFETCH(QString, error);

    // Sent with an empty token, as logging in is how a client gets one.
    const rpc::Reply reply = handle(call("Server.Login", params), QString());
    // One comparison serves both outcomes: an expected empty text means success, and an unexpected
    // error shows its message.
    QCOMPARE(reply.error ? reply.error->message() : QString(), error);
    if (!reply.error)
        QVERIFY(reply.answer.value == Value(token));
}

void tst_Dispatcher::moduleNamesAreUnique_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("taken") << QStringLiteral("KRD06300.rdmPesqConsProd");
    QTest::newRow("reserved for the server's own methods") << QStringLiteral("Server");
    QTest::newRow("empty") << QString();
}

// Accepts the exception from the module's constructor or from registerModule(). The new module has
// no methods, so its name is the only ground for refusing it.
void tst_Dispatcher::moduleNamesAreUnique()
{
    QFETCH(QString, name);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
        m_dispatcher->registerModule(std::make_shared<rpc::RemoteDataModule>(name)));
}

// Sends 8 x 200 = 1600 calls through one dispatcher at once; a mix-up of ids, operators or
// arguments between calls would be counted.
void tst_Dispatcher::handleFromManyThreads()
{
    constexpr int threads = 8;
    constexpr int callsPerThread = 200;
    // Workers count failures instead of using QVERIFY, which would only return from the lambda and
    // let the thread end early.
    std::atomic<int> wrong { 0 };
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // rest is shared by reference and outlives the threads once they are waited for.
        workers.append(QThread::create([&, t] {
            for (int i = 0; i < callsPerThread; ++i) {
                // Unique to each call, "3-17" for thread 3 and call 17. If argument 4 were swapped
                // with that of another call, it would count as changed and show up in byRef.
                const QString text = QStringLiteral("%1-%2").arg(t).arg(i);
                CallContext context;
                context.bearerToken = goodToken;
                rpc::Request request;
                request.id = i;
                // Touch works on its own arguments only. DelConsPlan would not do here, as it
                // writes the shared m_lastArgs.
                request.method = QStringLiteral("KRD06300.rdmPesqConsProd.Touch");
                request.params = { Value(text), Value(text), Value(text), Value(text) };
                request.byRef = { true, true, true, true };
                const rpc::Reply reply = JsonCodec::decodeAnswer(
                    m_dispatcher->handle(JsonCodec::encodeRequest(request), context));
                // All four arguments go by reference here, so 3 comes back as well as 2; 1 is
                // untouched and 4 keeps its value. The operator code is read from the context that
                // handle() filled in.
                if (reply.error || reply.id != QJsonValue(i)
                    || context.operatorCode != QLatin1String("0001")
                    || reply.answer.byRef.keys() != QList<int>({ 2, 3 }))
                    ++wrong;
            }
        }));
        workers.last()->start();
    }
    for (QThread *worker : workers) {
        // A thread must have ended before its object is deleted, and the count is final only after
        // all have ended.
        QVERIFY(worker->wait(60000));
        delete worker;
    }
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(tst_Dispatcher)
#include "tst_Dispatcher.moc"
