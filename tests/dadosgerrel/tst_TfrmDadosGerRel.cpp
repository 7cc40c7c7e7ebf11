#include "platform/help/HelpViewer.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"
#include "platform/widgets/TBevel.h"
#include "platform/widgets/TPanel.h"
#include "services/dadosgerrel/TSaveDialog.h"
#include "services/dadosgerrel/TfrmDadosGerRel.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TMessages.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/DesignerAnswerer.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestSession.h"
#include "tests/reports/ReportFixture.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Shared by the form's handlers and the tests, and emptied in init() so that each test counts its
// own events only.
QStringList eventLog;

// A screen-like form: its handlers log, then call the base handlers.
class TestReportForm : public TfrmDadosGerRel
{
public:
    explicit TestReportForm(QWidget *owner = nullptr)
        : TfrmDadosGerRel(owner)
    {
        setObjectName(QStringLiteral("frmTeste"));
        setWindowTitle(QStringLiteral("Teste"));
        lblCodTela->setText(QStringLiteral("KRD06300"));
        lblCodRel->setText(QStringLiteral("KRD063"));
    }

    void FormCreate(QObject *Sender) override
    {
        eventLog << QStringLiteral("FormCreate");
        TfrmDadosGerRel::FormCreate(Sender);
        // Taken after the base handler ran, so it shows what creation alone put in the list. The
        // initial -1 would mean that FormCreate never ran, which 0 could not tell apart from an
        // empty list.
        listAtCreate = cbbReportNames->count();
    }
    void FormActivate(QObject *Sender) override
    {
        eventLog << QStringLiteral("FormActivate");
        TfrmDadosGerRel::FormActivate(Sender);
    }
    void FormCloseQuery(QObject *Sender, bool &CanClose) override
    {
        eventLog << QStringLiteral("FormCloseQuery");
        TfrmDadosGerRel::FormCloseQuery(Sender, CanClose);
        // Overwrites whatever the base handler decided, so allowClose alone settles whether the
        // form may close.
        CanClose = allowClose;
    }
    void FormClose(QObject *Sender, TCloseAction &Action) override
    {
        eventLog << QStringLiteral("FormClose");
        TfrmDadosGerRel::FormClose(Sender, Action);
    }

    bool allowClose = true;
    int listAtCreate = -1;
};

// These have to match the names of the stored reports to the letter: the tests compare them with
// the list's entries and look one up with findText().
const QString byProduct = QStringLiteral("Consumo planejado por produto");
const QString byBranch = QStringLiteral("Consumo planejado por filial e prato");

} // namespace

class tst_TfrmDadosGerRel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void componentsExistUnderTheirParents_data();
    void componentsExistUnderTheirParents();
    void reportListFilledFromStoredReportsOfItsCode();
    void derivedHandlersRunAndCallBase();
    void activationCountsOnlyChangesOfActiveChild();
    void openedFormFocusesFirstControlSoKeysWork();
    void withoutMainFormItIsTopLevelWindow();
    void closeQueryFalseKeepsFormOpen();
    void closeWhileRemoteCallWaitsIsRefused();
    void commandWithoutStoredReportShowsMessage_data();
    void commandWithoutStoredReportShowsMessage();
    void outputCommandsRaiseDialogEventsInOrder();
    void saveAsMenuPreselectsFormat();
    void newReportFromMenuIsStoredAndChosen();
    void helpOpensTopicOrSaysWhyNot();

private:
    TestReportForm *openForm();

    QTemporaryDir m_dir;
    std::unique_ptr<TestSession>
        m_session; // its main window is an MDI host, its database the fixture
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<QMainWindow> m_main;
    QMdiArea *m_area = nullptr;
    // Follows the form without owning it. Closing destroys the form later, from the event loop,
    // and this pointer is how a test sees that happen.
    QPointer<TestReportForm> m_form;
};

// Leaves the connection open under the name "forms", where init() picks it up for each test. What
// one test stores is therefore still there for the tests after it.
void tst_TfrmDadosGerRel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QSqlDatabase db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("forms.db")), QStringLiteral("forms"));
    ReportFixture::fill(db);
    // A report under a second code, which must stay out of the list for KRD063 and be the only one
    // listed for KRD099.
    ReportStore(db).save(QStringLiteral("KRD099"), QStringLiteral("Outro código"),
        ReportDefinition::blank(QStringLiteral("x")));
}

void tst_TfrmDadosGerRel::init()
{
    eventLog.clear();
    m_main = std::make_unique<QMainWindow>();
    m_area = new QMdiArea(m_main.get());
    m_main->setCentralWidget(m_area);
    m_main->resize(900, 700);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_session = std::make_unique<TestSession>();
    m_session->main = m_main.get();
    // A handle on the shared connection. The session didn't open it and has no connection name of
    // its own, so destroying the session leaves the connection open for the next test.
    m_session->db = QSqlDatabase::database(QStringLiteral("forms"));
    m_sink = std::make_unique<RecordingSink>();
}

void tst_TfrmDadosGerRel::cleanup()
{
    // The viewer is not a child of m_main as far as this code relies on, so it is deleted by
    // itself; without one this deletes null, which does nothing.
    delete HelpViewer::current();
    // Goes before the sink and the session, so that a form still open is torn down while the
    // services it was created with are in place.
    m_main.reset(); // with its MDI children
    QVERIFY(m_form.isNull());
    m_sink.reset();
    m_session.reset();
}

TestReportForm *tst_TfrmDadosGerRel::openForm()
{
    // create() is given the derived class so that the overridden handlers run. The form belongs to
    // its window, not to the caller; the returned pointer is valid only until the form closes.
    m_form = TfrmDadosGerRel::create<TestReportForm>();
    return m_form;
}

void tst_TfrmDadosGerRel::componentsExistUnderTheirParents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");

    const struct
    {
        const char *name;
        const char *className;
        const char *parent;
    } components[] = {
        { "lblCodTela", "QLabel", "frmTeste" },
        { "panMenu", "TPanel", "frmTeste" },
        { "lblCodRel", "QLabel", "panMenu" },
        { "panBotoes", "TPanel", "panMenu" },
        { "sbtCancel", "TButtonFlat", "panBotoes" },
        { "sbtPrint", "TButtonFlat", "panBotoes" },
        { "sbtPreview", "TButtonFlat", "panBotoes" },
        { "sbtSalvarComo", "TButtonFlat", "panBotoes" },
        { "sbtReportEdit", "TButtonFlat", "panBotoes" },
        { "panHelp", "TPanel", "panMenu" },
        { "sbtHelp", "TButtonFlat", "panHelp" },
        { "grbDadosRel", "QGroupBox", "frmTeste" },
        { "bvlSeparator", "TBevel", "grbDadosRel" },
        { "panRelat", "TPanel", "grbDadosRel" },
        { "lblRelat", "QLabel", "panRelat" },
        { "cbbReportNames", "QComboBox", "panRelat" },
        { "msgPadrao", "TMessages", "frmTeste" },
        { "msgMensagens", "TMessages", "frmTeste" },
        { "rpddPadrao", "TReportDesignerDialog", "frmTeste" },
        { "svdSaveReport", "TSaveDialog", "frmTeste" },
        { "ppmEditReport", "QMenu", "frmTeste" },
        { "ppmSalvarRelatorio", "QMenu", "frmTeste" },
        { "netQRDesign", "TNetConnection", "frmTeste" },
    };
    // Each row carries its component's name, so a failure says at once which one is missing or
    // misplaced.
    for (const auto &c : components)
        QTest::newRow(c.name) << c.name << c.className << c.parent;
}

void tst_TfrmDadosGerRel::componentsExistUnderTheirParents()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    // Built directly instead of through openForm(): the constructor alone must provide the
    // components, before any create or activate event.
    TestReportForm form;
    QObject *component = form.findChild<QObject *>(name);
    QVERIFY2(component, qPrintable(name));
    // The meta-object gives the most derived class that has Q_OBJECT, so a plain QLabel in place
    // of a TPanel fails here even though both are widgets.
    QCOMPARE(QString::fromLatin1(component->metaObject()->className()), className);
    QCOMPARE(component->parent()->objectName(), parentName);
    if (name == QLatin1String("lblRelat"))
        QCOMPARE(static_cast<QLabel *>(component)->text(), QStringLiteral("Relatório"));
}

void tst_TfrmDadosGerRel::reportListFilledFromStoredReportsOfItsCode()
{
    TestReportForm *form = openForm();
    QCOMPARE(form->listAtCreate, 0);
    QCOMPARE(form->MdiChild()->mdiArea(), m_area);
    QTRY_COMPARE_WITH_TIMEOUT(form->cbbReportNames->count(), 4, 60000);
    QCOMPARE(form->cbbReportNames->itemText(0), byBranch);
    QCOMPARE(form->cbbReportNames->itemText(1), byProduct);
    QCOMPARE(form->cbbReportNames->currentIndex(), 0);

    form->SetReportCode(QStringLiteral("KRD099"));
    QCOMPARE(form->lblCodRel->text(), QStringLiteral("KRD099"));
    QCOMPARE(form->cbbReportNames->count(), 1);
    QCOMPARE(form->cbbReportNames->currentText(), QStringLiteral("Outro código"));
    QVERIFY(m_sink->texts.isEmpty());
}

void tst_TfrmDadosGerRel::derivedHandlersRunAndCallBase()
{
    TestReportForm *form = openForm();
    QTRY_COMPARE(eventLog, QStringList({ "FormCreate", "FormActivate" }));
    QCOMPARE(form->cbbReportNames->count(), 4); // the base activation ran

    form->sbtCancel->click();
    // The close handlers run inside the click, so the log is complete here. Only the destruction
    // is left to the event loop and has to be awaited.
    QCOMPARE(
        eventLog, QStringList({ "FormCreate", "FormActivate", "FormCloseQuery", "FormClose" }));
    QTRY_VERIFY(m_form.isNull()); // destroyed with its MDI child window
    QVERIFY(m_area->subWindowList().isEmpty());
}

void tst_TfrmDadosGerRel::activationCountsOnlyChangesOfActiveChild()
{
    TestReportForm *form = openForm();
    QTRY_COMPARE(eventLog.count(QStringLiteral("FormActivate")), 1);
    QWidget other;
    QMdiSubWindow *otherChild = m_area->addSubWindow(&other);
    otherChild->show();
    m_area->setActiveSubWindow(otherChild);
    // Leaving for the other child and coming back is a real change of the active child, so the
    // count goes from 1 to 2.
    m_area->setActiveSubWindow(form->MdiChild());
    QCOMPARE(eventLog.count(QStringLiteral("FormActivate")), 2);
    form->Show(); // already the active child: no new activation
    QCOMPARE(eventLog.count(QStringLiteral("FormActivate")), 2);
    // The widget lives on the stack, so it is taken out of the area before its own destructor
    // runs.
    m_area->removeSubWindow(&other);
}

void tst_TfrmDadosGerRel::openedFormFocusesFirstControlSoKeysWork()
{
    // Qt reports a focus widget only while one of the application's windows is active; without
    // this wait the focus check could fail for reasons outside the form.
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    TestReportForm *form = openForm();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->cbbReportNames));
    // Sent to whatever has the focus, as a real key press would be, and not to a control picked by
    // the test.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(m_form.isNull());
    // Skips FormCreate and FormActivate, the first two entries, and leaves what the Escape key
    // caused.
    QCOMPARE(eventLog.mid(2), QStringList({ "FormCloseQuery", "FormClose" }));
}

void tst_TfrmDadosGerRel::withoutMainFormItIsTopLevelWindow()
{
    // With no main form in the session there is no MDI area to join, so the form must open as a
    // window of its own. It then has to close itself, since cleanup() deletes only what is under
    // m_main.
    m_session->main = nullptr;
    TestReportForm *form = openForm();
    QVERIFY(!form->MdiChild());
    QVERIFY(form->isWindow());
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTRY_COMPARE(eventLog, QStringList({ "FormCreate", "FormActivate" }));
    QCOMPARE(form->cbbReportNames->count(), 4);
    QTest::keyClick(form->cbbReportNames, Qt::Key_Escape);
    QTRY_VERIFY(m_form.isNull());
    QCOMPARE(eventLog.mid(2), QStringList({ "FormCloseQuery", "FormClose" }));
}

void tst_TfrmDadosGerRel::closeQueryFalseKeepsFormOpen()
{
    TestReportForm *form = openForm();
    form->allowClose = false;
    // Escape asks once and the child window's close() asks again, which makes two FormCloseQuery
    // entries. Both are refused, so FormClose never runs.
    QTest::keyClick(form->cbbReportNames, Qt::Key_Escape);
    QVERIFY(!form->MdiChild()->close());
    QCOMPARE(eventLog.count(QStringLiteral("FormCloseQuery")), 2);
    QCOMPARE(eventLog.count(QStringLiteral("FormClose")), 0);
    // Carries out deletions that are already posted. If a refused close had still scheduled the
    // form's deletion, the form would vanish here and the next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_form.isNull());
    QVERIFY(form->isVisible());

    form->allowClose = true;
    QVERIFY(form->MdiChild()->close());
    QTRY_VERIFY(m_form.isNull());
}

void tst_TfrmDadosGerRel::closeWhileRemoteCallWaitsIsRefused()
{
    // A server that takes the request and never answers keeps the call waiting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TestReportForm *form = openForm();
    rpc::Client client(QStringLiteral("127.0.0.1"), silent.serverPort());
    client.setTimeout(60000); // the call ends when the silent server goes away
    bool closedDuringCall = true;
    QTimer::singleShot(0, form, [&] {
        closedDuringCall = form->MdiChild()->close();
        silent.close();
    });

    QVERIFY_THROWS_EXCEPTION(rpc::RpcError, client.call(QStringLiteral("Test.Echo.Echo")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closedDuringCall);
    QVERIFY(!m_form.isNull());
    QCOMPARE(eventLog.count(QStringLiteral("FormCloseQuery")), 0);

    QVERIFY(form->MdiChild()->close());
    QTRY_VERIFY(m_form.isNull());
}

void tst_TfrmDadosGerRel::commandWithoutStoredReportShowsMessage_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("print button") << "print";
    QTest::newRow("Ctrl+P") << "ctrl+p";
    QTest::newRow("F8 preview") << "f8";
    QTest::newRow("report edit button") << "edit";
}

void tst_TfrmDadosGerRel::commandWithoutStoredReportShowsMessage()
{
    QFETCH(QString, command);
    TestReportForm *form = openForm();
    // No report is stored under this code, so each command has nothing to work on.
    form->SetReportCode(QStringLiteral("KRD000"));
    bool eventRaised = false;
    // Would be raised once a command starts collecting parameters for a report; the command has to
    // stop with its message before that.
    form->rpddPadrao->BeforeGetQueryParams = [&](TParams &, bool &) { eventRaised = true; };
    form->cbbReportNames->setFocus();
    if (command == QLatin1String("print"))
        form->sbtPrint->click();
    else if (command == QLatin1String("ctrl+p"))
        QTest::keyClick(form->cbbReportNames, Qt::Key_P, Qt::ControlModifier);
    else if (command == QLatin1String("f8"))
        QTest::keyClick(form->cbbReportNames, Qt::Key_F8);
    else
        form->sbtReportEdit->click();
    // Exactly one message, of the error kind, whichever way the command was given: button or
    // shortcut.
    QCOMPARE(m_sink->texts, QStringList { "Não há relatório cadastrado para o código KRD000." });
    QCOMPARE(m_sink->kinds, QList<MessageSink::Kind> { MessageSink::Kind::Error });
    QVERIFY(!eventRaised);
}

void tst_TfrmDadosGerRel::outputCommandsRaiseDialogEventsInOrder()
{
    TestReportForm *form = openForm();
    QTRY_COMPARE_WITH_TIMEOUT(form->cbbReportNames->count(), 4, 60000);
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(byProduct));
    QStringList events;
    form->rpddPadrao->BeforeGetQueryParams = [&](TParams &params, bool &) {
        events << QStringLiteral("BeforeGetQueryParams");
        ReportFixture::apply(params, ReportFixture::screenValues());
    };
    form->rpddPadrao->QRPAfterPrint = [&](QObject *) { events << QStringLiteral("QRPAfterPrint"); };
    form->rpddPadrao->QRPAfterPreview
        = [&](QObject *) { events << QStringLiteral("QRPAfterPreview"); };

    const QString printed = m_dir.filePath(QStringLiteral("impresso.pdf"));
    answerNextDialog<QFileDialog>(
        [&](QFileDialog *dialog) { typeFileNameAndAccept(dialog, printed); });
    form->sbtPrint->click();
    QCOMPARE(events, QStringList({ "BeforeGetQueryParams", "QRPAfterPrint" }));
    QVERIFY(QFileInfo(printed).size() > 0);

    answerNextDialog<ReportPreview>([](ReportPreview *dialog) { dialog->close(); });
    form->sbtPreview->click();
    QCOMPARE(events.mid(2), QStringList({ "BeforeGetQueryParams", "QRPAfterPreview" }));

    const QString saved = m_dir.filePath(QStringLiteral("salvo.csv"));
    answerNextDialog<QFileDialog>(
        [&](QFileDialog *dialog) { typeFileNameAndAccept(dialog, saved); });
    form->sbtSalvarComo->click();
    QCOMPARE(events.mid(4), QStringList({ "BeforeGetQueryParams", "QRPAfterPrint" }));
    QCOMPARE(form->svdSaveReport->FileName(), saved);
    QVERIFY(QFile::exists(saved));

    QString designed;
    answerNextReadyDesigner([&](ReportDesigner *designer) {
        designed = designer->reportName();
        designer->reject();
    });
    form->sbtReportEdit->click();
    QCOMPARE(designed, byProduct);
    // The designer's live preview asked for its data as it opened; no preview ran.
    QCOMPARE(events.mid(6), QStringList({ "BeforeGetQueryParams", "QRPAfterPreview" }));
    QVERIFY(m_sink->texts.isEmpty());
}

void tst_TfrmDadosGerRel::saveAsMenuPreselectsFormat()
{
    TestReportForm *form = openForm();
    QTRY_COMPARE_WITH_TIMEOUT(form->cbbReportNames->count(), 4, 60000);
    form->rpddPadrao->BeforeGetQueryParams = [](TParams &params, bool &) {
        ReportFixture::apply(params, ReportFixture::screenValues());
    };
    QString filter;
    answerNextDialog<QFileDialog>([&](QFileDialog *dialog) {
        filter = dialog->selectedNameFilter();
        typeFileNameAndAccept(
            dialog, m_dir.filePath(QStringLiteral("planilha"))); // without extension
    });
    form->actSalvarCsv->trigger();
    QCOMPARE(filter, QStringLiteral("CSV para planilhas (*.csv)"));
    QFile csv(m_dir.filePath(QStringLiteral("planilha.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readLine().startsWith("\xEF\xBB\xBF\"Código da filial\";\"Filial\";"));
}

void tst_TfrmDadosGerRel::newReportFromMenuIsStoredAndChosen()
{
    TestReportForm *form = openForm();
    QTRY_COMPARE_WITH_TIMEOUT(form->cbbReportNames->count(), 4, 60000);
    answerNextDialog<ReportDesigner>([](ReportDesigner *designer) {
        designer->nameEdit()->setText(QStringLiteral("Ab novo"));
        designer->sqliteEdit()->setPlainText(QStringLiteral("SELECT CDFILIAL FROM FILIAL"));
        QVERIFY(designer->save());
        designer->reject();
    });
    form->actNewReport->trigger();
    QCOMPARE(form->cbbReportNames->count(), 5);
    QCOMPARE(form->cbbReportNames->currentText(), QStringLiteral("Ab novo"));
    const ReportDefinition stored
        = ReportStore(m_session->db).load(QStringLiteral("KRD063"), QStringLiteral("Ab novo"));
    QCOMPARE(stored.title, QStringLiteral("Novo relatório"));
    QCOMPARE(stored.queries.first().sqlite, QStringLiteral("SELECT CDFILIAL FROM FILIAL"));
}

void tst_TfrmDadosGerRel::helpOpensTopicOrSaysWhyNot()
{
    // Points the help lookup at the help folder of the source tree for this test; the variable is
    // removed again at the end.
    qputenv("KRD_HELP_DIR", QFile::encodeName(TestPaths::sourceDir() + QStringLiteral("/help")));
    TestReportForm *form = openForm();
    form->cbbReportNames->setFocus();
    QTest::keyClick(form->cbbReportNames, Qt::Key_F1);
    // Neither a help file nor a topic is set yet, so F1 can only explain why nothing opens.
    QCOMPARE(m_sink->texts, QStringList { "Esta tela não tem tópico de ajuda." });

    form->SetHelpFile(QStringLiteral("Krdhelp.hlp"));
    form->SetHelpContext(12300800);
    QTest::keyClick(form->cbbReportNames, Qt::Key_F1);
    QVERIFY(HelpViewer::current());
    QCOMPARE(HelpViewer::current()->windowTitle(),
        QStringLiteral("Ajuda - Pesquisa de Consumo de Produtos"));

    form->SetHelpContext(4711);
    form->sbtHelp->click();
    // The earlier message about the missing topic is still in the sink, so the second one belongs
    // to topic 4711. The successful opening in between added none.
    QCOMPARE(m_sink->texts.size(), 2);
    QVERIFY(m_sink->texts.last().startsWith(
        QStringLiteral("O tópico de ajuda 4711 de Krdhelp.hlp não foi encontrado")));
    qunsetenv("KRD_HELP_DIR");
}

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TfrmDadosGerRel)
#include "tst_TfrmDadosGerRel.moc"
