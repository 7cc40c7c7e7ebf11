// The consumption-plan requests of the form and their removal, against a real
// server: the screen's own module for real plans, "Test.Echo" for the exact
// arguments and for answers the real module does not give.

#include "contract/PlanViews.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "platform/rpc/ServerResult.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/PesqConsProdTestAccess.h"
#include "tests/common/RecordingSink.h"
#include "tests/shell/EchoCalls.h"
#include "tests/shell/ScreenFixture.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using Access = PesqConsProdTestAccess;

namespace {

const QString echoModule = QStringLiteral("Test.Echo");

// Builds the two-element array that answers a plan request: the plan string first, the product
// list number second.
rpc::Value pair(const QString &first, const QString &second)
{
    return rpc::Value(QList<rpc::Value> { rpc::Value(first), rpc::Value(second) });
}

// Writes each call as text such as "DelConsPlan(bstr&=_12)", so that one list comparison covers
// names, arguments, by-reference marks and order.
QStringList methods(const QList<EchoCalls::Call> &calls)
{
    QStringList names;
    for (const EchoCalls::Call &call : calls)
        names << call.method + u'(' + call.described().join(u',') + u')';
    return names;
}

} // namespace

// Each test starts with a new form that init() has seen connected. Tests that need exact arguments
// or prepared answers move the form to the echo module with useEcho(); the others stay with the
// screen's own module and its data. Server and echo line are shared by the whole class, which is
// why init() empties the call record.
class tst_ConsPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filtersBecomeThePlanArguments_data();
    void filtersBecomeThePlanArguments();
    void answerIsStoredBeforeItIsExamined_data();
    void answerIsStoredBeforeItIsExamined();
    void realPlanIsMadeAndRemoved();
    void refusedRealPlanShowsTheServersText();
    void triggersRemoveTheLastPlan_data();
    void triggersRemoveTheLastPlan();
    void closeWithoutOutputRemovesWithEmptyStrings();
    void removalErrors_data();
    void removalErrors();
    void failedRemovalAtCloseKeepsTheFormOpen_data();
    void failedRemovalAtCloseKeepsTheFormOpen();
    void refusedPlanLeavesNothingThatKeepsTheFormOpen();

private:
    void useEcho();
    bool closeForm(); // true when the form is gone

    // Declared before the echo line and so destroyed after it: the client goes before the server
    // it talks to.
    ScreenFixture fixture;
    std::unique_ptr<RecordingSink> sink;
    std::unique_ptr<EchoCalls> echo;
    // Turns null when the form is destroyed, which is how closeForm() and cleanup() can tell.
    QPointer<TfrmPesqConsProd> form;
};

void tst_ConsPlan::initTestCase()
{
    // A failed check returns from this function, so the echo line is not built without a running
    // server.
    QVERIFY2(fixture.start(), qPrintable(fixture.failure()));
    // Logged in as the operator of every session of these tests.
    echo = std::make_unique<EchoCalls>(fixture.server().host(), fixture.server().port(),
        QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
}

void tst_ConsPlan::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    echo->take(); // what earlier tests left on the server
    form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
    QTRY_VERIFY_WITH_TIMEOUT(!Access::boPrimAtiv(*form), 60000);
    QVERIFY(form->netPesqConsProd->Connected());
}

void tst_ConsPlan::cleanup()
{
    // Deleted rather than closed, since a close sends removal requests and can be refused, which
    // would leave the form behind. This comes before the end of the session, whose services the
    // form may still use.
    if (form)
        delete form->MdiChild();
    fixture.endSession();
    sink.reset();
}

// Points the form's connection at the echo module and opens it again. A failed check leaves this
// helper only: the calling test is marked as failed but runs on.
void tst_ConsPlan::useEcho()
{
    form->netPesqConsProd->SetServerName(echoModule);
    form->netPesqConsProd->Open();
    QVERIFY(form->netPesqConsProd->Connected());
}

bool tst_ConsPlan::closeForm()
{
    if (!form->MdiChild()->close())
        return false; // refused
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::qWaitFor([&] { return form.isNull(); }, 30000);
}

void tst_ConsPlan::filtersBecomeThePlanArguments_data()
{
    QTest::addColumn<QString>("kinds"); // ticked: C Cardápio, F Fixo, P Per Capita
    QTest::addColumn<bool>("singleBranch");
    QTest::addColumn<bool>("allBranches"); // "Todas" checked
    QTest::addColumn<QString>("branchList"); // stListaFili
    QTest::addColumn<QString>("group"); // text of medCdGrupo
    QTest::addColumn<bool>("allProducts");
    QTest::addColumn<QString>("productList");
    QTest::addColumn<bool>("allServices");
    QTest::addColumn<QString>("serviceList");
    // In this order: kind code, product list, all-branches flag, group, branch list, all-services
    // flag, service list.
    QTest::addColumn<QStringList>("sent"); // arguments 3, 7, 11, 12, 13, 14, 15

    QTest::newRow("every kind, defaults")
        << "CFP" << false << true << ""
        << "" << false << "_0000000011_" << true << ""
        << QStringList { "bstr=CFP", "bstr&=_0000000011_", "bool=true",
               "bstr=", "bstr&=", "bool=true", "bstr&=" };
    // The kind code has a fixed place for each kind, C, F and P, and an unticked one is sent as X.
    // Ticking C and P therefore gives "CXP", not "CP".
    QTest::newRow("Cardápio and Per Capita without Fixo")
        << "CP" << false << true << ""
        << "" << false << "_0000000011_" << true << ""
        << QStringList { "bstr=CXP", "bstr&=_0000000011_", "bool=true",
               "bstr=", "bstr&=", "bool=true", "bstr&=" };
    QTest::newRow("only Per Capita") << "P" << false << true << ""
                                     << "" << false << "_0000000011_" << true << ""
                                     << QStringList { "bstr=XXP", "bstr&=_0000000011_", "bool=true",
                                            "bstr=", "bstr&=", "bool=true", "bstr&=" };
    QTest::newRow("only Fixo") << "F" << false << true << ""
                               << "" << false << "_0000000011_" << true << ""
                               << QStringList { "bstr=XFX", "bstr&=_0000000011_", "bool=true",
                                      "bstr=", "bstr&=", "bool=true", "bstr&=" };
    // A single-branch session overrides "Todas": the flag goes out as false and the session's own
    // branch 0001 is sent as the list "_0001_".
    QTest::newRow("single-branch module with Todas")
        << "CFP" << true << true << ""
        << "" << false << "_0000000011_" << true << ""
        << QStringList { "bstr=CFP", "bstr&=_0000000011_", "bool=false", "bstr=", "bstr&=_0001_",
               "bool=true", "bstr&=" };
    // With several branches the flag stays true and a list left over from earlier is still passed
    // along unchanged.
    QTest::newRow("several branches with Todas take the list as it is")
        << "CFP" << false << true << "_0002_"
        << "" << false << "_0000000011_" << true << ""
        << QStringList { "bstr=CFP", "bstr&=_0000000011_", "bool=true", "bstr=", "bstr&=_0002_",
               "bool=true", "bstr&=" };
    QTest::newRow("branch list") << "CFP" << false << false << "_0001_0003_"
                                 << "" << false << "_0000000011_" << true << ""
                                 << QStringList { "bstr=CFP", "bstr&=_0000000011_", "bool=false",
                                        "bstr=", "bstr&=_0001_0003_", "bool=true", "bstr&=" };
    // The blanks on both sides of the code must reach the server as they were typed.
    QTest::newRow("group code untrimmed")
        << "CFP" << false << true << ""
        << " 0000000002 " << false << "_0000000011_" << true << ""
        << QStringList { "bstr=CFP", "bstr&=_0000000011_", "bool=true", "bstr= 0000000002 ",
               "bstr&=", "bool=true", "bstr&=" };
    // Choosing all products replaces the list by "T". Services work differently: they have a flag
    // of their own, and the rows with all services expect an empty list beside it.
    QTest::newRow("all products whatever the list holds")
        << "CFP" << false << true << ""
        << "" << true << "_0000000011_" << true << ""
        << QStringList { "bstr=CFP", "bstr&=T", "bool=true", "bstr=", "bstr&=", "bool=true",
               "bstr&=" };
    // Without "all services" the flag turns false and the list travels in the argument after it.
    QTest::newRow("service list") << "CFP" << false << true << ""
                                  << "" << false << "_0000000011_" << false << "_000100001_"
                                  << QStringList { "bstr=CFP", "bstr&=_0000000011_", "bool=true",
                                         "bstr=", "bstr&=", "bool=false", "bstr&=_000100001_" };
}

void tst_ConsPlan::filtersBecomeThePlanArguments()
{
    QFETCH(QString, kinds);
    QFETCH(bool, singleBranch);
    QFETCH(bool, allBranches);
    QFETCH(QString, branchList);
    QFETCH(QString, group);
    QFETCH(bool, allProducts);
    QFETCH(QString, productList);
    QFETCH(bool, allServices);
    QFETCH(QString, serviceList);
    QFETCH(QStringList, sent);

    fixture.session().singleBranch = singleBranch;
    form->chkCardapio->setChecked(kinds.contains(u'C'));
    form->chkFixo->setChecked(kinds.contains(u'F'));
    form->chkPercapita->setChecked(kinds.contains(u'P'));
    (allBranches ? form->rbtTodosFili : form->rbtListaFili)->setChecked(true);
    (allProducts ? form->rbtTodosProd : form->rbtListaProd)->setChecked(true);
    (allServices ? form->rbtTodosServ : form->rbtListaServ)->setChecked(true);
    form->medCdGrupo->SetText(group);
    Access::stListaFili(*form) = branchList;
    Access::stListaProd(*form) = productList;
    Access::stListaServ(*form) = serviceList;
    useEcho();

    form->MontaConsPlan(Access::stNrConsPlan(*form));

    const QList<EchoCalls::Call> calls = echo->take();
    QCOMPARE(calls.size(), 1);
    const QStringList arguments = calls.at(0).described();
    QCOMPARE(calls.at(0).method, QStringLiteral("ProConsPlan"));
    QCOMPARE(arguments.size(), 15);
    const QStringList chosen { arguments.at(2), arguments.at(6), arguments.at(10), arguments.at(11),
        arguments.at(12), arguments.at(13), arguments.at(14) };
    QCOMPARE(chosen, sent);
}

void tst_ConsPlan::answerIsStoredBeforeItIsExamined_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("refused");
    QTest::newRow("accepted") << "_12"
                              << "34" << false;
    // An empty plan string is not a refusal: the request returns normally, shows nothing and still
    // stores list number 7.
    QTest::newRow("blank plan string") << ""
                                       << "7" << false;
    // Blanks count as empty when the answer is judged, but are stored untrimmed.
    QTest::newRow("plan string of blanks") << "   "
                                           << "7" << false;
    // Text that is neither blank nor led by an underscore is taken as the server's reason for
    // refusing.
    QTest::newRow("refused") << "Período de consumo inválido."
                             << "0" << true;
}

void tst_ConsPlan::answerIsStoredBeforeItIsExamined()
{
    QFETCH(QString, plan);
    QFETCH(QString, list);
    QFETCH(bool, refused);
    useEcho();
    echo->answer(QStringLiteral("ProConsPlan"), pair(plan, list));

    bool aborted = false;
    try {
        form->MontaConsPlan(Access::stNrConsPlan(*form));
    } catch (const EAbort &) {
        aborted = true;
    }

    QCOMPARE(aborted, refused);
    QCOMPARE(Access::stNrConsPlan(*form), plan);
    QCOMPARE(Access::stNrListaProd(*form), list);
    QCOMPARE(sink->texts, refused ? QStringList { plan } : QStringList());
    QVERIFY(!shownBusyAnimation());
}

void tst_ConsPlan::realPlanIsMadeAndRemoved()
{
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);

    // This call also names the table of the rows view, which the requests to the echo module leave
    // at its default.
    form->MontaConsPlan(Access::stNrConsPlan(*form), QLatin1String(PlanViews::rows.table));

    const QString plan = Access::stNrConsPlan(*form);
    QVERIFY2(plan.startsWith(u'_'), qPrintable(plan));
    // The plan string is an underscore followed by the number: "_12" gives 12.
    const qlonglong planNumber = plan.mid(1).toLongLong();
    const qlonglong listNumber = Access::stNrListaProd(*form).toLongLong();
    // Runs a counting query on the session's database. A failed query gives -1, which passes
    // neither the check for more than zero nor the one for exactly zero.
    const auto rows = [this](const char *sql, qlonglong number) {
        QSqlQuery query(fixture.session().database());
        query.prepare(QString::fromLatin1(sql));
        query.addBindValue(number);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    };
    // Both tables must hold rows before the removal, or the zeros after it would prove nothing.
    QVERIFY(rows("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?", planNumber) > 0);
    QVERIFY(rows("SELECT COUNT(*) FROM LISTAPROD WHERE NRLISTAPROD = ?", listNumber) > 0);

    // Takes just the plan string; the number of the product list comes from the form's own field.
    form->DelConsPlan(plan);

    QCOMPARE(rows("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?", planNumber), 0);
    QCOMPARE(rows("SELECT COUNT(*) FROM LISTAPROD WHERE NRLISTAPROD = ?", listNumber), 0);
    QCOMPARE(sink->texts, QStringList());
    QVERIFY(!shownBusyAnimation());
}

void tst_ConsPlan::refusedRealPlanShowsTheServersText()
{
    // The period starts on 9 March and ends on 2 March, an order that the real module refuses.
    form->depDataInic->SetDate(QDate(2026, 3, 9));
    form->depDataFina->SetDate(QDate(2026, 3, 2));
    form->rbtTodosProd->setChecked(true);

    QVERIFY_THROWS_EXCEPTION(EAbort, form->MontaConsPlan(Access::stNrConsPlan(*form)));

    // The wording belongs to the server, so the test reads it from the field and checks its shape:
    // not blank, and without the underscore that marks a plan.
    const QString refusal = Access::stNrConsPlan(*form);
    QVERIFY(!refusal.trimmed().isEmpty());
    QVERIFY(!refusal.startsWith(u'_'));
    QCOMPARE(sink->texts, QStringList { refusal });
    QVERIFY(!shownBusyAnimation());
}

void tst_ConsPlan::triggersRemoveTheLastPlan_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("after printing") << "print";
    QTest::newRow("after previewing") << "preview";
    QTest::newRow("closing the form") << "close";
}

// Printing, previewing and closing must lead to the same two requests, the plan before its product
// list.
void tst_ConsPlan::triggersRemoveTheLastPlan()
{
    QFETCH(QString, trigger);
    useEcho();
    // The fields are filled by hand instead of by a request, so the removals are the only calls
    // the record can hold.
    Access::stNrConsPlan(*form) = QStringLiteral("_12");
    Access::stNrListaProd(*form) = QStringLiteral("34");

    // As the report dialog raises its events.
    if (trigger == QLatin1String("print"))
        form->rpddPadrao->QRPAfterPrint(form->rpddPadrao);
    else if (trigger == QLatin1String("preview"))
        form->rpddPadrao->QRPAfterPreview(form->rpddPadrao);
    else
        QVERIFY(closeForm());

    QCOMPARE(
        methods(echo->take()), QStringList({ "DelConsPlan(bstr&=_12)", "DelLista(bstr&=34)" }));
    QCOMPARE(sink->texts, QStringList());
    QVERIFY(!shownBusyAnimation());
}

// Closes a form that never made a plan. Both removals are still sent, with empty strings, and the
// form goes away without an error.
void tst_ConsPlan::closeWithoutOutputRemovesWithEmptyStrings()
{
    useEcho();
    QString caption;
    // The caption exists only while the removal runs. A zero timer fires once events are processed
    // during the close; if no animation is active at that moment, the caption stays empty and the
    // comparison below fails.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *busy = shownBusyAnimation())
            caption = busy->property("caption").toString();
    });

    QVERIFY(closeForm());

    QCOMPARE(methods(echo->take()), QStringList({ "DelConsPlan(bstr&=)", "DelLista(bstr&=)" }));
    QCOMPARE(caption, QStringLiteral("Removendo registros temporários..."));
    QVERIFY(!shownBusyAnimation());
}

void tst_ConsPlan::removalErrors_data()
{
    QTest::addColumn<QString>("planError");
    QTest::addColumn<QString>("listError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plan error is shown after DelLista ran") << "Plano em uso."
                                                            << ""
                                                            << "Plano em uso.";
    // Both removals fail here, yet one message appears: the list's error replaces the plan's.
    QTest::newRow("list error takes precedence") << "Plano em uso."
                                                 << "Lista em uso."
                                                 << "Lista em uso.";
    QTest::newRow("list error alone") << ""
                                      << "Lista em uso."
                                      << "Lista em uso.";
}

// The two removals report failure in different ways: DelConsPlan answers with the error text,
// while DelLista answers with an error result.
void tst_ConsPlan::removalErrors()
{
    QFETCH(QString, planError);
    QFETCH(QString, listError);
    QFETCH(QString, shown);
    useEcho();
    // An empty text means the plan was removed, as in the row where the list alone fails.
    echo->answer(QStringLiteral("DelConsPlan"), rpc::Value(planError));
    if (!listError.isEmpty())
        echo->answer(QStringLiteral("DelLista"), rpc::ServerResult::error(listError));
    Access::stNrListaProd(*form) = QStringLiteral("34");

    QVERIFY_THROWS_EXCEPTION(EAbort, form->DelConsPlan(QStringLiteral("_12")));

    // DelLista must be sent even after DelConsPlan has failed, or the list would stay on the
    // server.
    QCOMPARE(
        methods(echo->take()), QStringList({ "DelConsPlan(bstr&=_12)", "DelLista(bstr&=34)" }));
    QCOMPARE(sink->texts, QStringList { shown });
    QVERIFY(!shownBusyAnimation());
}

void tst_ConsPlan::failedRemovalAtCloseKeepsTheFormOpen_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("server answers an error") << "error";
    QTest::newRow("server down after a plan was made") << "down";
}

// The user may try again: the next close, with the server answering, closes.
void tst_ConsPlan::failedRemovalAtCloseKeepsTheFormOpen()
{
    QFETCH(QString, failure);
    useEcho();
    Access::stNrConsPlan(*form) = QStringLiteral("_12");
    Access::stNrListaProd(*form) = QStringLiteral("34");
    // Kept so that the second attempt can go back to the running server.
    const int livePort = form->netPesqConsProd->Port();
    if (failure == QLatin1String("error")) {
        echo->answer(QStringLiteral("DelConsPlan"), rpc::Value(QStringLiteral("Plano em uso.")));
    } else {
        // The connection reads the session's address at every attempt.
        fixture.session().serverPort = downPort();
        // Session and connection both get the dead port, so neither leads back to the running
        // server.
        form->netPesqConsProd->SetPort(fixture.session().serverPort);
    }

    // A false result means that the form outlived the close request and the wait after it.
    QVERIFY(!closeForm());
    QVERIFY(form->MdiChild()->isVisible());
    QCOMPARE(sink->texts.size(), 1);
    // The text is compared just for the queued error; for a server that is down, one message of
    // any wording is enough.
    if (failure == QLatin1String("error"))
        QCOMPARE(sink->texts.at(0), QStringLiteral("Plano em uso."));
    QVERIFY(!shownBusyAnimation());

    // Undoes the outage in both places before reconnecting. In the error case these lines set the
    // values that are already there.
    fixture.session().serverPort = livePort;
    form->netPesqConsProd->SetPort(livePort);
    form->netPesqConsProd->Open();
    // The error was queued for a single answer and is used up, so this attempt meets a server that
    // removes normally.
    QVERIFY(closeForm());
    // Still one message: the successful close adds none.
    QCOMPARE(sink->texts.size(), 1);
}

// A refused request leaves the server's text in the plan string and no list
// number: nothing of the form's is on the server, so a server that is down by
// then does not keep the form open.
void tst_ConsPlan::refusedPlanLeavesNothingThatKeepsTheFormOpen()
{
    form->depDataInic->SetDate(QDate(2026, 3, 9));
    form->depDataFina->SetDate(QDate(2026, 3, 2));
    form->rbtTodosProd->setChecked(true);
    QVERIFY_THROWS_EXCEPTION(EAbort, form->MontaConsPlan(Access::stNrConsPlan(*form)));
    const QString refusal = Access::stNrConsPlan(*form);
    QVERIFY(!refusal.trimmed().isEmpty() && !refusal.startsWith(u'_'));
    // The real module's refusal leaves this field empty, unlike the prepared refusal in the echo
    // test, which carries "0".
    QCOMPARE(Access::stNrListaProd(*form), QString());

    // The server goes out of reach after the refusal. With a plan pending, the same outage keeps
    // the form open, so a successful close shows that no removal was needed.
    fixture.session().serverPort = downPort();
    form->netPesqConsProd->SetPort(fixture.session().serverPort);

    QVERIFY(closeForm());
    // The refusal is still the sole message, so the unreachable server was not reported to the
    // user.
    QCOMPARE(sink->texts, QStringList { refusal });
    QVERIFY(!shownBusyAnimation());
}

QTEST_MAIN(tst_ConsPlan)
#include "tst_ConsPlan.moc"
