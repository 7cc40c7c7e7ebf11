// The form's creation, first and later activations, closing and server
// connection, with the built package opened through the host's module
// loader, a real server and the demo database.

#include "platform/data/TField.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/dadosgerrel/TfrmDadosGerRel.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/RecordingSink.h"
#include "tests/shell/PackageTestCase.h"
#include "tests/shell/ScreenFixture.h"
#include "tests/shell/ScreenPackage.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QtTest>
#include <memory>

// Tests that need another branch, module kind or server port set it in the session before
// openForm, because the first activation reads it there. The results are read back from the form's
// named child objects, the session's counters and the messages in the sink. Tests of a later
// activation first change something by hand and then call activateAgain, so a repeated preparation
// would show as an overwritten value or a higher count. Failures come from session switches set to
// 1 or from a port where nothing listens.
class tst_FormLifecycle : public PackageTestCase
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for every row that the slot of the same name with _data adds.
    void firstActivationPreparesTheForm_data();
    void firstActivationPreparesTheForm();
    void connectingShowsTheBusyAnimationUnderTheHourglass();
    void laterActivationOnlyRepaints();
    void branchChoiceFollowsTheModule_data();
    void branchChoiceFollowsTheModule();
    void failedFirstActivationRunsAgainWithTheAddressOfThen();
    void failedCacheRefreshEndsTheFirstActivation();
    void downServerDoesNotStopActivationAndTheFormCloses();

private:
    void activateAgain(TfrmDadosGerRel *form);
    // Searches by object name at any depth below the form, and the type must match too. A miss
    // returns null, so the warning leaves the name in the log before a caller uses the pointer.
    template <typename T> static T *child(TfrmDadosGerRel *form, const char *name)
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("the form has no %s", name);
        return found;
    }
};

// Another MDI child becomes active, then the form again.
void tst_FormLifecycle::activateAgain(TfrmDadosGerRel *form)
{
    // Activating a window that is already active changes nothing, so another window has to take
    // its place in between.
    QMdiSubWindow *other = area()->addSubWindow(new QWidget);
    other->show();
    area()->setActiveSubWindow(other);
    area()->setActiveSubWindow(form->MdiChild());
    // A failed check returns from this helper only; the calling test carries on.
    QCOMPARE(area()->activeSubWindow(), form->MdiChild());
    // The subwindow owns the plain widget inside it, so this one delete frees both.
    delete other;
    // Removing a subwindow can move the active state, so the form is activated once more before
    // the caller's checks.
    area()->setActiveSubWindow(form->MdiChild());
}

void tst_FormLifecycle::firstActivationPreparesTheForm_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QDate>("processingDate");
    // The two branches have different processing dates, so a form that ignored the session's
    // branch would fail one of the rows.
    QTest::newRow("branch 0001") << QStringLiteral("0001") << QDate(2026, 3, 2);
    QTest::newRow("branch 0004") << QStringLiteral("0004") << QDate(2026, 3, 5);
}

void tst_FormLifecycle::firstActivationPreparesTheForm()
{
    QFETCH(QString, branch);
    QFETCH(QDate, processingDate);
    session().branch = branch;

    TfrmDadosGerRel *form = openForm();
    QVERIFY(form);
    auto *net = child<TNetConnection>(form, "netPesqConsProd");
    QVERIFY(net->Connected());
    QCOMPARE(net->Host(), fixture.server().host());
    QCOMPARE(net->Port(), int(fixture.server().port()));

    // Both ends of the dish range and the dish field of the query share one mask; the product code
    // has its own grouping.
    const QString dishMask = QStringLiteral("999.9999;0;_");
    QCOMPARE(child<TMaskEdit>(form, "medPratoIni")->EditMask(), dishMask);
    QCOMPARE(child<TMaskEdit>(form, "medPratoFin")->EditMask(), dishMask);
    QCOMPARE(child<TField>(form, "qryPratoCDPRATO")->EditMask(), dishMask);
    QCOMPARE(child<TField>(form, "qryPesqProdutoCDARVPROD")->EditMask(),
        QStringLiteral("99.99.999;0;_"));

    QCOMPARE(child<TDateEditPlus>(form, "depDataInic")->Date(), processingDate);
    QCOMPARE(child<TDateEditPlus>(form, "depDataFina")->Date(), processingDate);
    // The expected text uses the system locale, so it follows the machine's language: 2026-03-02
    // is a Monday and 2026-03-05 a Thursday.
    const QString weekday = QLocale::system().toString(processingDate, QStringLiteral("ddd"));
    // An empty expected text would also match edit boxes that were never filled.
    QVERIFY(!weekday.isEmpty());
    QCOMPARE(child<QLineEdit>(form, "edtDataInic")->text(), weekday);
    QCOMPARE(child<QLineEdit>(form, "edtDataFina")->text(), weekday);

    // One entry holding two names means that both caches were refreshed in a single call; a call
    // for each would give two entries.
    QCOMPARE(session().refreshed,
        QList<QStringList>({ { QStringLiteral("FILIAL"), QStringLiteral("SERVICO") } }));
    QVERIFY(!shownBusyAnimation());
    QCOMPARE(sink->texts, QStringList());
}

void tst_FormLifecycle::connectingShowsTheBusyAnimationUnderTheHourglass()
{
    // All three start values differ from the expected ones, so the test fails if the timer finds
    // no animation or no hourglass.
    int kind = -1;
    QString caption = QStringLiteral("(none)");
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // Fires while the connection waits for the server.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *busy = shownBusyAnimation()) {
            kind = busy->property("kind").toInt();
            caption = busy->property("caption").toString();
        }
        // overrideCursor returns null while no override is set.
        if (const QCursor *shown = QGuiApplication::overrideCursor())
            cursor = shown->shape();
    });

    // The timer is already queued, so it fires as soon as events are processed inside openForm.
    QVERIFY(openForm());

    QCOMPARE(kind, 0);
    QCOMPARE(caption, QString());
    QCOMPARE(cursor, Qt::WaitCursor);
    QVERIFY(!shownBusyAnimation());
    // Override cursors form a stack; null means that each one pushed was also taken off again.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_FormLifecycle::laterActivationOnlyRepaints()
{
    TfrmDadosGerRel *form = openForm();
    QVERIFY(form);
    auto *net = child<TNetConnection>(form, "netPesqConsProd");
    auto *start = child<TDateEditPlus>(form, "depDataInic");
    // The start date, the mask and the connection are all moved away from what the first
    // activation left, so that running any of those steps again would be noticed.
    const QDate chosen(2026, 4, 1);
    start->SetDate(chosen);
    child<TMaskEdit>(form, "medPratoIni")->SetEditMask(QString());
    net->Close();
    const int addressReads = session().serverAddressReads;

    activateAgain(form);

    QCOMPARE(start->Date(), chosen);
    // The end date was not touched, so it still holds the processing date from the first
    // activation.
    QCOMPARE(child<TDateEditPlus>(form, "depDataFina")->Date(), QDate(2026, 3, 2));
    QCOMPARE(child<TMaskEdit>(form, "medPratoIni")->EditMask(), QString());
    QVERIFY(!net->Connected());
    QCOMPARE(session().serverAddressReads, addressReads);
    // The single refresh is the one from the first activation.
    QCOMPARE(session().refreshed.size(), 1);
    QCOMPARE(sink->texts, QStringList());
}

void tst_FormLifecycle::branchChoiceFollowsTheModule_data()
{
    QTest::addColumn<bool>("singleBranch");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("password");
    // Each kind of module comes with its own operator and password, which the session needs along
    // with the flag.
    QTest::newRow("single-branch module")
        << true << QStringLiteral("NUTRI") << QStringLiteral("nutricionista");
    QTest::newRow("multi-branch module")
        << false << QStringLiteral("SUPERV") << QStringLiteral("supervisor");
}

void tst_FormLifecycle::branchChoiceFollowsTheModule()
{
    QFETCH(bool, singleBranch);
    QFETCH(QString, operatorCode);
    QFETCH(QString, password);
    session().singleBranch = singleBranch;
    session().operatorCode = operatorCode;
    session().password = password;

    TfrmDadosGerRel *form = openForm();
    QVERIFY(form);
    const bool enabled = !singleBranch;
    // The control's name serves as the failure message, since the loop shares one line for all of
    // them.
    for (const char *name : { "lblGrupFili", "medCdGrupo", "btpGrupo" })
        QVERIFY2(child<QWidget>(form, name)->isEnabled() == enabled, name);
    // findChildren goes down through all levels but leaves out the panel itself.
    const QList<QWidget *> groupControls
        = child<QFrame>(form, "panGrupo")->findChildren<QWidget *>();
    // With an empty list the loop below would pass without checking anything.
    QVERIFY(!groupControls.isEmpty());
    if (singleBranch) {
        for (QWidget *control : groupControls)
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    }
    // isEnabled is also false below a disabled parent. As the panel stays enabled, the controls
    // inside it must have been disabled themselves.
    QVERIFY(child<QFrame>(form, "panGrupo")->isEnabled());
    for (const char *name : { "lblfilial", "rbtTodosFili", "rbtListaFili" })
        QVERIFY2(child<QWidget>(form, name)->isEnabled() == enabled, name);
    QCOMPARE(child<TField>(form, "cdsServicoNOMEFILIAL")->Visible(), enabled);
    QVERIFY(child<TNetConnection>(form, "netPesqConsProd")->Connected());
}

// The first attempt reads a server address where nothing listens and then a
// later step fails; the next activation runs the whole sequence again and
// reaches the server that the session names by then.
void tst_FormLifecycle::failedFirstActivationRunsAgainWithTheAddressOfThen()
{
    // Kept so that the second activation can be pointed back at the running server.
    const int livePort = session().serverPort;
    session().serverPort = downPort();
    session().failDataProc = 1;

    TfrmDadosGerRel *form = openForm();
    QVERIFY(form);
    auto *net = child<TNetConnection>(form, "netPesqConsProd");
    QVERIFY(!net->Connected());
    // The refused connection adds no message of its own; only the failure of the later step is
    // shown.
    QCOMPARE(sink->texts, QStringList { TestSession::dataProcFailure() });
    // The dates are set after the failing step, so the box is still empty, and the refresh further
    // on was not reached either.
    QVERIFY(child<TDateEditPlus>(form, "depDataInic")->Date().isNull());
    QCOMPARE(session().refreshed.size(), 0);
    QCOMPARE(session().serverAddressReads, 1);
    QVERIFY(!shownBusyAnimation());

    session().serverPort = livePort;
    activateAgain(form);

    QVERIFY(net->Connected());
    QCOMPARE(net->Port(), livePort);
    // One read for each attempt: the address is not kept from the first one.
    QCOMPARE(session().serverAddressReads, 2);
    QCOMPARE(child<TDateEditPlus>(form, "depDataInic")->Date(), QDate(2026, 3, 2));
    QCOMPARE(session().refreshed.size(), 1);
    // Still the message of the first attempt; the second one added none.
    QCOMPARE(sink->texts.size(), 1);
}

void tst_FormLifecycle::failedCacheRefreshEndsTheFirstActivation()
{
    session().failRefresh = 1;
    TfrmDadosGerRel *form = openForm();
    QVERIFY(form);
    QCOMPARE(sink->texts, QStringList { TestSession::refreshFailure() });
    auto *start = child<TDateEditPlus>(form, "depDataInic");
    // The dates are already set when the refresh fails, which places the refresh after them in the
    // sequence.
    QCOMPARE(start->Date(), QDate(2026, 3, 2));
    const QDate chosen(2026, 5, 4);
    start->SetDate(chosen);

    activateAgain(form);

    // Unlike a failure in an earlier step, this one does not make the next activation start over:
    // a rerun would have put 2026-03-02 back.
    QCOMPARE(start->Date(), chosen);
    // The failed refresh is not recorded, and no second one was tried.
    QCOMPARE(session().refreshed.size(), 0);
    QCOMPARE(sink->texts.size(), 1);
}

// A connection that never opened: the first activation still completes, and
// closing disconnects nothing, clears boIdCriado and destroys the form.
void tst_FormLifecycle::downServerDoesNotStopActivationAndTheFormCloses()
{
    session().serverPort = downPort();
    // QPointer turns null by itself when the form is deleted.
    QPointer<TfrmDadosGerRel> form = openForm();
    QVERIFY(form);
    QVERIFY(!child<TNetConnection>(form, "netPesqConsProd")->Connected());
    QCOMPARE(child<TDateEditPlus>(form, "depDataFina")->Date(), QDate(2026, 3, 2));
    QCOMPARE(child<TMaskEdit>(form, "medPratoFin")->EditMask(), QStringLiteral("999.9999;0;_"));
    // The sequence went on to the cache refresh although the connection had failed.
    QCOMPARE(session().refreshed.size(), 1);

    QVERIFY(ScreenPackage::close(form));
    QVERIFY(!package->boIdCriado());
    QVERIFY(!shownBusyAnimation());
    QCOMPARE(sink->texts, QStringList());
}

// A Q_OBJECT class defined in a source file needs its moc output included after the class, as
// below.
QTEST_MAIN(tst_FormLifecycle)
#include "tst_FormLifecycle.moc"
