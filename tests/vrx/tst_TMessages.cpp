/*
 * Checks a message catalogue built from "key|text" lines: look-up by key, the error for an unknown
 * key, and the order in which lines are given back. init() fills a new catalogue before each test
 * with lines chosen for their odd shapes, and the data rows look up most of them.
 */
#include "services/vrx/TMessages.h"

#include <QtTest>
#include <stdexcept>

class tst_TMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void Msg_data();
    void Msg();
    void unknownKeyThrowsNamingIt();
    void linesKeepStoredOrder();

private:
    TMessages *msgPadrao = nullptr;
};

void tst_TMessages::init()
{
    // Parented to the test object, yet deleted in cleanup(), so no catalogue lives on into the
    // next test. The object name matters, as it appears in the error text for an unknown key.
    msgPadrao = new TMessages(this);
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));
    // "Serv" and "serv" differ in case alone, and the first one wins: asking for "SERV" gives
    // "Serviço", not the later line.
    msgPadrao->SetLines({
        QStringLiteral("FILI_DEVE|Filial deve ser informada."),
        QStringLiteral("Serv|Serviço"),
        QStringLiteral("filial|Filial"),
        QStringLiteral("ATE| até "),
        QStringLiteral("PRATO_<=|Prato inicial deve ser menor ou igual ao prato final."),
        QStringLiteral("DUAS|Termina em dois pontos.."),
        QStringLiteral("BARRA|a|b"),
        QStringLiteral("VAZIA|"),
        QStringLiteral("sem barra nenhuma"),
        QStringLiteral("serv|segunda com a mesma chave"),
    });
}

void tst_TMessages::cleanup()
{
    delete msgPadrao;
    msgPadrao = nullptr;
}

void tst_TMessages::Msg_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("stored case") << "FILI_DEVE"
                                 << "Filial deve ser informada.";
    QTest::newRow("lower case asked for upper key") << "fili_deve"
                                                    << "Filial deve ser informada.";
    QTest::newRow("upper case asked for mixed key") << "SERV"
                                                    << "Serviço";
    QTest::newRow("upper case asked for lower key") << "FILIAL"
                                                    << "Filial";
    QTest::newRow("blanks of the text kept") << "ate"
                                             << " até ";
    QTest::newRow("symbols in the key") << "prato_<="
                                        << "Prato inicial deve ser menor ou igual ao prato final.";
    QTest::newRow("two full stops kept") << "duas"
                                         << "Termina em dois pontos..";
    // The line is split at its first bar, so any later bar belongs to the text: "BARRA|a|b" gives
    // "a|b".
    QTest::newRow("text after the first bar") << "BARRA"
                                              << "a|b";
    // A key with nothing after its bar is still known and returns an empty text instead of
    // throwing.
    QTest::newRow("empty text") << "VAZIA"
                                << "";
}

void tst_TMessages::Msg()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(msgPadrao->Msg(key), text);
}

void tst_TMessages::unknownKeyThrowsNamingIt()
{
    try {
        msgPadrao->Msg(QStringLiteral("NAO_EXISTE"));
        // QFAIL returns from the test and does not throw, so the catch below cannot swallow it.
        QFAIL("an unknown key must throw");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
            QStringLiteral("A chave \"NAO_EXISTE\" não existe no catálogo msgPadrao."));
    }
    // A line without a bar defines no key, so even its whole content is unknown to Msg().
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, msgPadrao->Msg(QStringLiteral("sem barra nenhuma")));
}

void tst_TMessages::linesKeepStoredOrder()
{
    const QStringList lines { QStringLiteral("B|2"), QStringLiteral("A|1"), QStringLiteral("b|3") };
    msgPadrao->SetLines(lines);
    // Lines() returns the list untouched, with order and duplicate keys kept, while Msg("b") finds
    // "B|2" because it comes before "b|3".
    QCOMPARE(msgPadrao->Lines(), lines);
    QCOMPARE(msgPadrao->Msg(QStringLiteral("b")), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(tst_TMessages)
#include "tst_TMessages.moc"
