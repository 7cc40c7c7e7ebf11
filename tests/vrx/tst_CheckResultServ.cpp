/*
 * Checks how CheckResultServ unpacks a server answer, which has to be an array of exactly two
 * elements: an error text and a payload. A blank or null error gives the payload back silently.
 * Anything else shows one message, then either throws EAbort or returns null, depending on the
 * second argument. A RecordingSink made anew for each row collects the messages, so the tests can
 * check both the result and what the user would see.
 */
#include "services/vrx/CheckResultServ.h"
#include "services/vrx/MensErro.h"
#include "tests/common/RecordingSink.h"

#include <QtTest>
#include <memory>

// Lets QTest columns and QFETCH carry rpc::Value inside a QVariant. It has to stand at global
// scope, before the first use.
Q_DECLARE_METATYPE(rpc::Value)

namespace {

const QString invalidAnswer = QStringLiteral("Resposta inválida do servidor de aplicação.");

DataPacket groupsPacket()
{
    DataPacket packet;
    packet.columns = { { QStringLiteral("CDGRUPFILI"), DataPacket::ColumnType::String, 10 },
        { QStringLiteral("NMGRUPFILI"), DataPacket::ColumnType::String, 40 } };
    packet.rows = { { QStringLiteral("0000000001"), QStringLiteral("Regional Sul") } };
    return packet;
}

// Builds the answer in the order the check expects, error first and payload second.
rpc::Value serverResult(const rpc::Value &error, const rpc::Value &payload)
{
    return rpc::Value(QList<rpc::Value> { error, payload });
}

} // namespace

class tst_CheckResultServ : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void goodResultGivesPayload_data();
    void goodResultGivesPayload();
    void badResultAborts_data();
    void badResultAborts();
    void withoutAbortShowsAndGivesNull();

private:
    std::unique_ptr<RecordingSink> sink;
};

void tst_CheckResultServ::init()
{
    // init runs before every data row, so the recorded texts belong to that row alone.
    sink = std::make_unique<RecordingSink>();
}

void tst_CheckResultServ::cleanup()
{
    sink.reset();
}

void tst_CheckResultServ::goodResultGivesPayload_data()
{
    QTest::addColumn<rpc::Value>("result");
    QTest::addColumn<rpc::Value>("payload");

    const rpc::Value packet(groupsPacket());
    QTest::newRow("blank error with a data packet") << serverResult(QString(), packet) << packet;
    QTest::newRow("null error") << serverResult(rpc::Value(), packet) << packet;
    // Blanks alone count as no error, just like an empty text.
    QTest::newRow("error of blanks only") << serverResult(QStringLiteral("   "), packet) << packet;
    QTest::newRow("text payload") << serverResult(QString(), QStringLiteral("_12"))
                                  << rpc::Value(QStringLiteral("_12"));
    // A null payload is a valid result. Since a failed check without abort also returns null, the
    // value alone does not tell the two apart.
    QTest::newRow("null payload") << serverResult(QString(), rpc::Value()) << rpc::Value();
}

void tst_CheckResultServ::goodResultGivesPayload()
{
    QFETCH(rpc::Value, result);
    QFETCH(rpc::Value, payload);
    QCOMPARE(CheckResultServ(result, true, 0), payload);
    // Success must not show anything.
    QCOMPARE(sink->texts, QStringList());
}

void tst_CheckResultServ::badResultAborts_data()
{
    QTest::addColumn<rpc::Value>("result");
    QTest::addColumn<QString>("shown");

    const rpc::Value packet(groupsPacket());
    // The error wins even though a usable payload came with it.
    QTest::newRow("error text from the server")
        << serverResult(QStringLiteral("Operador não corresponde à sessão."), packet)
        << "Operador não corresponde à sessão.";
    QTest::newRow("error text shown without surrounding blanks") << serverResult(
        QStringLiteral(" Falha ao ler grupos. "), rpc::Value()) << "Falha ao ler grupos.";
    QTest::newRow("not an array") << rpc::Value(QStringLiteral("texto solto")) << invalidAnswer;
    QTest::newRow("null result") << rpc::Value() << invalidAnswer;
    // A payload that is not wrapped in the pair is refused, even if it is a good packet.
    QTest::newRow("bare data packet") << packet << invalidAnswer;
    QTest::newRow("array of one") << rpc::Value(QList<rpc::Value> { QString() }) << invalidAnswer;
    QTest::newRow("array of three")
        << rpc::Value(QList<rpc::Value> { QString(), packet, QString() }) << invalidAnswer;
    // The first element has to be text or null; another type is treated as a malformed answer and
    // not as a server error.
    QTest::newRow("error element is not a text") << serverResult(packet, packet) << invalidAnswer;
}

void tst_CheckResultServ::badResultAborts()
{
    QFETCH(rpc::Value, result);
    QFETCH(QString, shown);
    QVERIFY_THROWS_EXCEPTION(EAbort, CheckResultServ(result, true, 0));
    // Comparing the whole list also proves that the message was shown only once, before the
    // exception left the call.
    QCOMPARE(sink->texts, QStringList { shown });
    QCOMPARE(sink->kinds.value(0), MessageSink::Kind::Error);
}

void tst_CheckResultServ::withoutAbortShowsAndGivesNull()
{
    const rpc::Value result = serverResult(QStringLiteral("Falhou."), rpc::Value(groupsPacket()));
    // The good packet in the answer is dropped: after an error the caller gets null, not the
    // payload.
    QVERIFY(CheckResultServ(result, false, 0).isNull());
    QCOMPARE(sink->texts, QStringList { QStringLiteral("Falhou.") });
}

QTEST_GUILESS_MAIN(tst_CheckResultServ)
#include "tst_CheckResultServ.moc"
