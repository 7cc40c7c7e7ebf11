/*
 * Checks the path of an error from MensErro to the user and out of a handler. MensErro shows its
 * text in the installed MessageSink and, if asked to abort, throws EAbort; vrx::guard catches what
 * a handler throws, reports what has not been shown yet and returns whether the handler ended
 * normally. A RecordingSink made anew for each test row holds the shown texts, and the last test
 * replaces it with a sink that itself throws.
 */
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/MensErro.h"
#include "tests/common/RecordingSink.h"

#include <QtTest>
#include <memory>
#include <stdexcept>

class tst_MensErro : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void abortShowsThenThrows();
    void withoutAbortShowsAndReturns();
    void guardReports_data();
    void guardReports();
    void failingSinkDoesNotEscapeTheGuard();

private:
    std::unique_ptr<RecordingSink> sink;
};

void tst_MensErro::init()
{
    sink = std::make_unique<RecordingSink>();
}

void tst_MensErro::cleanup()
{
    sink.reset();
}

void tst_MensErro::abortShowsThenThrows()
{
    QVERIFY_THROWS_EXCEPTION(EAbort, MensErro(QStringLiteral("Prato não cadastrado."), true));
    QCOMPARE(sink->texts, QStringList { QStringLiteral("Prato não cadastrado.") });
    QCOMPARE(sink->kinds.value(0), MessageSink::Kind::Error);
}

void tst_MensErro::withoutAbortShowsAndReturns()
{
    MensErro(QStringLiteral("Não há dados a serem listados."), false);
    QCOMPARE(sink->texts, QStringList { QStringLiteral("Não há dados a serem listados.") });
}

// Travels through the data table as int, so the enum needs no metatype declaration.
enum class Failure { None, UserError, OtherError, Unknown };

void tst_MensErro::guardReports_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("normal end shows nothing") << int(Failure::None) << true << QStringList();
    // MensErro has already shown the text when EAbort reaches the guard, so a second entry in the
    // list would mean the guard had reported it again.
    QTest::newRow("user error shown once, abort swallowed silently")
        << int(Failure::UserError) << false << QStringList { "Filial deve ser informada." };
    QTest::newRow("other exception reported with its text")
        << int(Failure::OtherError) << false << QStringList { "Servidor fora do ar." };
    QTest::newRow("unknown exception reported")
        << int(Failure::Unknown) << false << QStringList { "Erro inesperado." };
}

void tst_MensErro::guardReports()
{
    QFETCH(int, failure);
    QFETCH(bool, finished);
    QFETCH(QStringList, shown);

    const bool result = vrx::guard([failure] {
        switch (Failure(failure)) {
        case Failure::None:
            break;
        case Failure::UserError:
            MensErro(QStringLiteral("Filial deve ser informada."), true);
            break;
        case Failure::OtherError:
            throw std::runtime_error("Servidor fora do ar.");
        case Failure::Unknown:
            // An int has no what() text, so the guard has to fall back to its general message.
            throw 42;
        }
    });
    QCOMPARE(result, finished);
    QCOMPARE(sink->texts, shown);
}

namespace {
class ThrowingSink : public MessageSink
{
public:
    // Fails at the moment the guard tries to report, which is the last place an exception could
    // escape from.
    void show(Kind, const QString &) override { throw std::runtime_error("sink down"); }
};
} // namespace

void tst_MensErro::failingSinkDoesNotEscapeTheGuard()
{
    ThrowingSink throwing;
    MessageSink *previous = MessageSink::install(&throwing);
    // Both messages are expected, and QTest fails the test if either one does not appear. They
    // have to be announced before the guard runs.
    QTest::ignoreMessage(QtWarningMsg, "handler failed: Servidor fora do ar.");
    QTest::ignoreMessage(QtCriticalMsg, "the message sink failed to show: Servidor fora do ar.");
    const bool finished = vrx::guard([] { throw std::runtime_error("Servidor fora do ar."); });
    // Put back before the check, because a failing QVERIFY returns at once and would leave a
    // pointer to a dead local sink installed.
    MessageSink::install(previous);
    QVERIFY(!finished);
}

QTEST_GUILESS_MAIN(tst_MensErro)
#include "tst_MensErro.moc"
