// The form's call layer on the remote data module, against a real server:
// the screen's own module for what the data implies, and the test module
// "Test.Echo" for what travels on the wire and what comes back.

#include "contract/RemoteMethods.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TField.h"
#include "platform/rpc/ServerResult.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/PesqConsProdTestAccess.h"
#include "tests/common/RecordingSink.h"
#include "tests/shell/EchoCalls.h"
#include "tests/shell/ScreenFixture.h"

#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <memory>

using Access = PesqConsProdTestAccess;

namespace {

const QString screenModule = QLatin1String(PesqConsProdContract::moduleName);
const QString echoModule = QStringLiteral("Test.Echo");
const QString serverFailure = QStringLiteral("Falha simulada no servidor.");

// Walks the whole dataset and leaves it at the end, so a caller that wants a current record
// afterwards has to call First again.
QStringList column(TClientDataSet *dataSet, const QString &field)
{
    QStringList values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        values << dataSet->FieldByName(field)->AsString();
    return values;
}

} // namespace

class tst_RemoteCalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packetsFillTheClientDatasets();
    void argumentsTravelWithTheirWireTypes_data();
    void argumentsTravelWithTheirWireTypes();
    void onlyTheFormsOwnFieldsTakeWrittenBackValues();
    void busyAnimationAccompaniesTheLongCalls_data();
    void busyAnimationAccompaniesTheLongCalls();
    void failureEndsTheCallWithoutBusyAnimation_data();
    void failureEndsTheCallWithoutBusyAnimation();

private:
    void useModule(const QString &module);
    void call(const QString &name);

    // Declared first and therefore destroyed last, so the echo helper is gone before the server it
    // talks to.
    ScreenFixture fixture;
    std::unique_ptr<RecordingSink> sink;
    std::unique_ptr<EchoCalls> echo;
    // Not deleted directly: cleanup deletes the MDI window that holds the form.
    TfrmPesqConsProd *form = nullptr;
};

void tst_RemoteCalls::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.failure()));
    // Logged in as the operator of every session of these tests.
    echo = std::make_unique<EchoCalls>(fixture.server().host(), fixture.server().port(),
        QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
}

void tst_RemoteCalls::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    echo->take(); // what earlier tests left on the server
    form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
    QTRY_VERIFY_WITH_TIMEOUT(!Access::boPrimAtiv(*form), 60000);
    QVERIFY(form->netPesqConsProd->Connected());
}

void tst_RemoteCalls::cleanup()
{
    // Takes things down in the reverse order of init: the form goes while its session still
    // exists, and the sink goes last so that messages raised on closing still reach it.
    delete form->MdiChild();
    form = nullptr;
    fixture.endSession();
    sink.reset();
}

void tst_RemoteCalls::useModule(const QString &module)
{
    // The name has to be set before Open, so that the connection is made to the new module.
    form->netPesqConsProd->SetServerName(module);
    form->netPesqConsProd->Open();
    QVERIFY(form->netPesqConsProd->Connected());
}

// Maps a row's text to a form method. For the argument test the text must equal the method name
// that arrives at the server, so ProConsPlanVisoes stands for RemoteProConsPlan; "form
// DelConsPlan" marks the form's own method as opposed to the single remote call.
void tst_RemoteCalls::call(const QString &name)
{
    if (name == QLatin1String("GetGrupFili"))
        form->RemoteGetGrupFili();
    else if (name == QLatin1String("GetFiliGrup"))
        form->RemoteGetFiliGrup();
    else if (name == QLatin1String("GetServico"))
        form->RemoteGetServico(QStringLiteral("_0001_"));
    else if (name == QLatin1String("ProConsPlanVisoes"))
        form->RemoteProConsPlan(QStringLiteral("CONSPLANSERV"));
    else if (name == QLatin1String("MontaConsPlan"))
        form->MontaConsPlan(Access::stNrConsPlan(*form));
    else if (name == QLatin1String("DelConsPlan"))
        form->RemoteDelConsPlan(QStringLiteral("_7"));
    else if (name == QLatin1String("DelLista"))
        form->RemoteDelLista();
    else if (name == QLatin1String("form DelConsPlan"))
        form->DelConsPlan(QStringLiteral("_7"));
    else
        QFAIL(qPrintable(QStringLiteral("unknown call %1").arg(name)));
}

void tst_RemoteCalls::packetsFillTheClientDatasets()
{
    form->RemoteGetGrupFili();
    QCOMPARE(form->cdsGrupFili->RecordCount(), 10);
    form->cdsGrupFili->First();
    QCOMPARE(form->cdsGrupFiliCDGRUPFILI->AsString(), QStringLiteral("0000000001"));
    QCOMPARE(form->cdsGrupFiliNMGRUPFILI->AsString(), QStringLiteral("Regional Sul"));

    // The group is taken from the edit box, not from a parameter; group 2 holds branches 0001,
    // 0002 and 0005.
    form->medCdGrupo->SetText(QStringLiteral("0000000002"));
    form->RemoteGetFiliGrup();
    QCOMPARE(column(form->cdsFiliGrup, QStringLiteral("CDFILIAL")),
        QStringList({ QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0005") }));

    form->RemoteGetServico(QStringLiteral("_0002_"));
    // The expected keys are read straight from the database, past the server. A key joins branch
    // and service code: 0002 and 00001 give 000200001.
    QSqlQuery services(fixture.session().database());
    QVERIFY(services.exec(
        QStringLiteral("SELECT CDFILIAL || CDSERVFILI FROM SERVICO WHERE CDFILIAL = '0002'")));
    QStringList keys;
    while (services.next())
        keys << services.value(0).toString();
    // Without this check, two empty lists would compare as equal.
    QVERIFY(!keys.isEmpty());
    QStringList received = column(form->cdsServico, QStringLiteral("CDCHAVE"));
    // The query has no ORDER BY, so both lists are sorted and only their contents count.
    received.sort();
    keys.sort();
    QCOMPARE(received, keys);
}

void tst_RemoteCalls::argumentsTravelWithTheirWireTypes_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("singleBranch");
    QTest::addColumn<QString>("group");
    // Each entry is the wire type, an equals sign and the value; an ampersand after the type marks
    // an argument passed by reference.
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("GetGrupFili") << "GetGrupFili" << false << QString() << QStringList();
    QTest::newRow("GetFiliGrup") << "GetFiliGrup" << false << "0000000002"
                                 << QStringList { "bstr=0000000002", "bstr=", "bstr=T",
                                        "bstr=SUPERV" };
    // Neither the missing group nor the single-branch session drops an argument: the group travels
    // as an empty string and the other three stay the same.
    QTest::newRow("GetFiliGrup, no group, single branch")
        << "GetFiliGrup" << true << QString()
        << QStringList { "bstr=", "bstr=", "bstr=T", "bstr=SUPERV" };
    QTest::newRow("GetServico") << "GetServico" << false << QString()
                                << QStringList { "bstr&=_0001_", "bstr=SUPERV" };
    // Both date boxes hold 2026-03-02 after the first activation, so the day travels twice as a
    // date and twice as the text 20260302. The three empty by-reference strings are the lists, as
    // nothing has been picked.
    QTest::newRow("ProConsPlanVisoes")
        << "ProConsPlanVisoes" << false << QString()
        << QStringList { "date=2026-03-02", "date=2026-03-02", "bstr=CFP", "bstr=P", "i4=0",
               "bstr=N", "bstr&=", "bstr=SUPERV", "bstr=20260302", "bstr=20260302", "bool=true",
               "bstr=", "bstr&=", "bool=true", "bstr&=", "bstr=CONSPLANSERV" };
    QTest::newRow("DelConsPlan") << "DelConsPlan" << false << QString()
                                 << QStringList { "bstr&=_7" };
    QTest::newRow("DelLista") << "DelLista" << false << QString() << QStringList { "bstr&=" };
}

void tst_RemoteCalls::argumentsTravelWithTheirWireTypes()
{
    QFETCH(QString, method);
    QFETCH(bool, singleBranch);
    QFETCH(QString, group);
    QFETCH(QStringList, sent);
    // Set after the form has opened, so it affects the call and not the activation.
    fixture.session().singleBranch = singleBranch;
    form->medCdGrupo->SetText(group);
    useModule(echoModule);

    call(method);

    const QList<EchoCalls::Call> calls = echo->take();
    // Exactly one call: a hidden second request would fail here.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).method, method);
    QCOMPARE(calls.at(0).described(), sent);
}

void tst_RemoteCalls::onlyTheFormsOwnFieldsTakeWrittenBackValues()
{
    // With the list options checked, the form sends its stored lists; otherwise they would travel
    // empty.
    form->rbtListaProd->setChecked(true);
    form->rbtListaFili->setChecked(true);
    form->rbtListaServ->setChecked(true);
    // The accessors return references, so these lines write into the form's own fields.
    Access::stListaProd(*form) = QStringLiteral("_0000000011_");
    Access::stListaFili(*form) = QStringLiteral("_0002_");
    Access::stListaServ(*form) = QStringLiteral("_000200001_");
    Access::stNrListaProd(*form) = QStringLiteral("42");
    useModule(echoModule);

    form->RemoteProConsPlan();
    // The echo module puts a W in front of each by-reference string. The form keeps the changed
    // service list, while the product and branch lists below stay as they were sent.
    QCOMPARE(Access::stListaServ(*form), QStringLiteral("W_000200001_"));
    QCOMPARE(Access::stListaProd(*form), QStringLiteral("_0000000011_"));
    QCOMPARE(Access::stListaFili(*form), QStringLiteral("_0002_"));

    form->RemoteDelLista();
    // The list number is taken back as well: 42 returns as W42.
    QCOMPARE(Access::stNrListaProd(*form), QStringLiteral("W42"));

    // The caller's own strings must survive, although the server writes into the argument made
    // from them.
    const QString plan = QStringLiteral("_7");
    form->RemoteDelConsPlan(plan);
    const QString branches = QStringLiteral("_0002_");
    form->RemoteGetServico(branches);
    QCOMPARE(plan, QStringLiteral("_7"));
    QCOMPARE(branches, QStringLiteral("_0002_"));

    // The server did write into every by-reference argument.
    const QList<EchoCalls::Call> calls = echo->take();
    QCOMPARE(calls.size(), 4);
    // Call 0 is RemoteProConsPlan, and its three written arguments are the product, branch and
    // service lists. This proves that the two unchanged fields above were left alone by the form
    // and not by the server.
    QCOMPARE(calls.at(0).byRef.count(true), 3);
}

void tst_RemoteCalls::busyAnimationAccompaniesTheLongCalls_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind"); // -1: none
    QTest::addColumn<QString>("caption");
    // The two group lookups run without any animation.
    QTest::newRow("GetGrupFili") << "GetGrupFili" << -1 << QString();
    QTest::newRow("GetFiliGrup") << "GetFiliGrup" << -1 << QString();
    QTest::newRow("GetServico") << "GetServico" << 6 << "Carregando serviços...";
    QTest::newRow("MontaConsPlan") << "MontaConsPlan" << 1 << "Preparando dados para impressão...";
    // This row goes through the form's own method, which shows one caption for its deletions.
    QTest::newRow("DelConsPlan with DelLista")
        << "form DelConsPlan" << 1 << "Removendo registros temporários...";
}

void tst_RemoteCalls::busyAnimationAccompaniesTheLongCalls()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    useModule(echoModule);

    // Equal to what a row without animation expects, so those rows pass only if the timer finds
    // nothing.
    int shownKind = -1;
    QString shownCaption;
    // Fires while the call waits for its answer.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *busy = shownBusyAnimation()) {
            shownKind = busy->property("kind").toInt();
            shownCaption = busy->property("caption").toString();
        }
    });
    call(method);

    QCOMPARE(shownKind, kind);
    QCOMPARE(shownCaption, caption);
    QVERIFY(!shownBusyAnimation());
    QCOMPARE(sink->texts, QStringList());
}

void tst_RemoteCalls::failureEndsTheCallWithoutBusyAnimation_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown"); // the message the user sees, if any

    // Five methods with four failures each give 20 rows.
    const QStringList methods { "GetGrupFili", "GetFiliGrup", "GetServico", "MontaConsPlan",
        "form DelConsPlan" };
    for (const QString &method : methods) {
        // These three failures raise an exception but show no message, hence the empty last
        // column.
        for (const char *failure : { "server down", "connection dropped", "call refused" })
            QTest::addRow("%s, %s", qPrintable(method), failure)
                << method << QString::fromLatin1(failure) << QString();
        // Here the server did answer, and its own error text must reach the user.
        QTest::addRow("%s, error in the answer", qPrintable(method))
            << method << "error in the answer" << serverFailure;
    }
}

void tst_RemoteCalls::failureEndsTheCallWithoutBusyAnimation()
{
    QFETCH(QString, method);
    QFETCH(QString, failure);
    QFETCH(QString, shown);

    DroppingListener dropping;
    TNetConnection *net = form->netPesqConsProd;
    if (failure == QLatin1String("server down")) {
        // The connection reads the session's address at every attempt.
        fixture.session().serverPort = downPort();
        net->SetPort(fixture.session().serverPort);
    } else if (failure == QLatin1String("connection dropped")) {
        fixture.session().serverPort = dropping.serverPort();
        net->SetPort(fixture.session().serverPort);
    } else if (failure == QLatin1String("call refused")) {
        net->SetServerName(QStringLiteral("Test.Ausente"));
    } else {
        useModule(echoModule);
        const QString remote = method == QLatin1String("MontaConsPlan")
            ? QStringLiteral("ProConsPlan")
            : method == QLatin1String("form DelConsPlan") ? QStringLiteral("DelConsPlan")
                                                          : method;
        const rpc::Value answer = remote.startsWith(QLatin1String("ProConsPlan"))
            ? rpc::Value(QList<rpc::Value> { rpc::Value(serverFailure), rpc::Value(QString()) })
            : remote == QLatin1String("DelConsPlan") ? rpc::Value(serverFailure)
                                                     : rpc::ServerResult::error(serverFailure);
        echo->answer(remote, answer);
    }

    bool raised = false;
    try {
        call(method);
    } catch (const std::exception &) {
        raised = true;
    }

    QVERIFY(raised);
    QVERIFY(!shownBusyAnimation());
    QCOMPARE(sink->texts, shown.isEmpty() ? QStringList() : QStringList { shown });
}

QTEST_MAIN(tst_RemoteCalls)
#include "tst_RemoteCalls.moc"
