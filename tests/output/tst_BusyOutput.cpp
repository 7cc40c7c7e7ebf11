// Output commands disturbed while they work, on the real form with a real
// server: Esc, the busy box's "Cancelar", the form's "Cancelar", Ctrl+F4 and
// the window's close arriving during each stage of a command (the plan, which
// a server slows down on purpose; the report's reading, layout and writing of
// a save; the building of a preview; the open preview, which keeps the
// user's keys to itself) never free the form under the command, end it soon,
// refuse a second command, write no file and leave no plan on the server;
// the box shows each stage by its name and never stays behind an open
// preview nor over a message; a plan stopped by the user is told the same
// whether the server's answer or the client's giving up ends the call; a plan
// request that timed out leaves nothing behind when the server finishes it
// later; the report designer's own preview stops the same way.

#include "db/DemoScale.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/DesignerAnswerer.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/WorkProbe.h"
#include "tests/output/OpenedForm.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using Access = PesqConsProdTestAccess;

namespace {

// Each plan of the slowed server waits this long twice.
constexpr int planDelayMs = 3000;
// From a request to stop to the end of the command: the report engine stops
// within a step, then the plan is removed by two remote calls. Generous, for
// a loaded machine and the sanitizers.
constexpr int stopWithinMs = 10000;
const QString byProduct = QStringLiteral("Consumo planejado por produto");
// One detail line per plan row: the longest of the stored reports.
const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");
const QString cancelledText = QStringLiteral("Cálculo cancelado pelo usuário.");
// What the server logs when it stops a plan before writing it.
const QString planStoppedLog = QStringLiteral("plan cancelled; nothing was written");
// ... and when it removes a plan written after its request was cancelled.
const QString planRemovedLog = QStringLiteral("removed: cancelled");

const QString planStage = QStringLiteral("Calculando o consumo planejado");
const QString readingStage = QStringLiteral("Lendo os dados do relatório");
const QString layoutStage = QStringLiteral("Montando as páginas");
const QString writingStage = QStringLiteral("Gerando o arquivo");

QDialog *shownPreview()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("reportPreview") && window->isVisible())
            return qobject_cast<QDialog *>(window);
    }
    return nullptr;
}

bool previewIsShown()
{
    return shownPreview();
}

// Any busy box on screen, also one that was dismissed and waits for its deletion.
bool visibleBusyBox()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->inherits("BusyOverlay") && widget->isVisible())
            return true;
    }
    return false;
}

// Records, with each message, whether a busy box was on screen as it showed.
class BoxWatchingSink : public RecordingSink
{
public:
    void show(Kind kind, const QString &text) override
    {
        overBusyBox.append(visibleBusyBox());
        RecordingSink::show(kind, text);
    }

    QList<bool> overBusyBox;
};

// Stages of a command, as the test names them: the command that reaches the
// stage and what the busy box shows then.
struct Stage
{
    bool save; // save as PDF; else preview (F8)
    QString boxStage; // empty: the open preview
};

Stage stageNamed(const QString &name)
{
    if (name == QLatin1String("plan"))
        return { false, planStage };
    if (name == QLatin1String("queries"))
        return { true, readingStage };
    if (name == QLatin1String("layout"))
        return { true, layoutStage };
    if (name == QLatin1String("preview"))
        return { false, layoutStage }; // its first page, before it shows
    if (name == QLatin1String("save"))
        return { true, writingStage };
    return { false, QString() }; // "open preview"
}

// Closes a preview or designer that was left open when the interruption
// failed, or the test would wait for ever.
class PreviewSafety
{
public:
    PreviewSafety()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QDialog *preview = shownPreview())
                preview->done(QDialog::Rejected);
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *designer = qobject_cast<ReportDesigner *>(window))
                    designer->done(QDialog::Rejected);
            }
        });
        m_timer.start(60000);
    }

private:
    QTimer m_timer;
};

} // namespace

class tst_BusyOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interruptedCommandLeavesNothing_data();
    void interruptedCommandLeavesNothing();
    void boxShowsEachStage_data();
    void boxShowsEachStage();
    void designerPreviewStops_data();
    void designerPreviewStops();
    void stoppedReportWritesNoFile();
    void secondCommandIsRefused();
    void stoppedPlanIsToldTheSameWhoeverEndsTheCall_data();
    void stoppedPlanIsToldTheSameWhoeverEndsTheCall();
    void timedOutPlanLeavesNoPlan();

private:
    ScreenFixture &fixture() { return m_slowFixture ? slowPlans : reportStages; }
    QWidget *keyTarget() const;
    void interrupt(const QString &how);
    int planRows();
    qsizetype serverLogCount(const QString &text)
    {
        return fixture().server().stderrText().count(text);
    }
    void countPlans();
    void startCommand(bool save, const QString &file);

    // Plans slowed down on purpose (the plan stage), and the medium demo with
    // plans as fast as they come, whose reports are long enough for the box
    // to show itself during their layout and writing.
    ScreenFixture slowPlans;
    ScreenFixture reportStages;
    bool m_slowFixture = true;
    std::unique_ptr<BoxWatchingSink> sink;
    QPointer<TfrmPesqConsProd> form;
    int plans = 0;
};

void tst_BusyOutput::initTestCase()
{
    QVERIFY2(
        slowPlans.start({ QStringLiteral("--test-plan-delay-ms"), QString::number(planDelayMs) }),
        qPrintable(slowPlans.failure()));
    QVERIFY2(reportStages.start({}, DemoScale::medium()), qPrintable(reportStages.failure()));
}

// Rows named "plan, ..." and the tests of the plan use the slowed server;
// the report's stages use two weeks of the medium demo's menus with the
// longest report.
void tst_BusyOutput::init()
{
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const bool reportStage = !tag.isEmpty() && !tag.startsWith(QLatin1String("plan"));
    m_slowFixture = !reportStage;
    sink = std::make_unique<BoxWatchingSink>();
    fixture().newSession();
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    const QString report = reportStage ? byBranchAndDish : byProduct;
    QTRY_VERIFY(form->cbbReportNames->findText(report) >= 0);
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(report));
    form->depDataInic->SetDate(reportStage ? QDate(2026, 2, 23) : QDate(2026, 3, 2));
    form->depDataFina->SetDate(reportStage ? QDate(2026, 3, 8) : QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);
    QTRY_VERIFY(form->isActiveWindow());
    QCOMPARE(planRows(), 0);
    plans = 0;
}

void tst_BusyOutput::cleanup()
{
    dropWorkProbes();
    closeOpenedForm(form);
    QTRY_VERIFY(!FormWork::Running());
    fixture().endSession();
    sink.reset();
}

// Plans, their rows and their product lists, whoever made them.
int tst_BusyOutput::planRows()
{
    int rows = 0;
    for (const char *table :
        { "CONSPLANCAB", "CONSPLAN", "CONSPLANSERV", "LISTAPRODCAB", "LISTAPROD" }) {
        QSqlQuery query(fixture().session().database());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            || !query.next())
            return -1;
        rows += query.value(0).toInt();
    }
    return rows;
}

// Counts the plans the commands ask for (one per command that ran).
void tst_BusyOutput::countPlans()
{
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    form->rpddPadrao->BeforeGetQueryParams = [this, handler](TParams &params, bool &value) {
        ++plans;
        handler(params, value);
    };
}

// F8, or "Salvar como PDF" into `file`; returns when the command has ended.
void tst_BusyOutput::startCommand(bool save, const QString &file)
{
    if (!save) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        return;
    }
    answerNextDialog<QFileDialog>(
        [file](QFileDialog *dialog) { typeFileNameAndAccept(dialog, file); });
    form->actSalvarPdf->trigger();
}

// As a person does it: keys go to the focused control of the form (the form
// itself when a dialog of the command took the focus away).
QWidget *tst_BusyOutput::keyTarget() const
{
    QWidget *focused = QApplication::focusWidget();
    return focused && form->isAncestorOf(focused) ? focused : form.data();
}

void tst_BusyOutput::interrupt(const QString &how)
{
    // The window system gives the focus back to the host once the file
    // dialog of a save has closed; offscreen, nothing does.
    if (!form->window()->isActiveWindow())
        QApplication::setActiveWindow(form->window());
    QWidget *focused = keyTarget();
    if (how == QLatin1String("Esc")) {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else if (how == QLatin1String("busy box Cancelar")) {
        auto *cancel
            = activeBusyAnimation()->findChild<QPushButton *>(QStringLiteral("vrxBusyCancel"));
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == QLatin1String("form Cancelar")) {
        QTest::mouseClick(form->sbtCancel, Qt::LeftButton);
    } else if (how == QLatin1String("Ctrl+F4")) {
        QTest::keyClick(focused, Qt::Key_F4, Qt::ControlModifier);
    } else {
        form->MdiChild()->close();
    }
}

void tst_BusyOutput::interruptedCommandLeavesNothing_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("how");

    // The box's "Cancelar" is clicked once the box has shown itself (it
    // waits 300 ms); the report is held at its stage meanwhile.
    const QStringList keys { QStringLiteral("Esc"), QStringLiteral("busy box Cancelar"),
        QStringLiteral("form Cancelar"), QStringLiteral("Ctrl+F4"),
        QStringLiteral("window close") };
    for (const char *stage : { "plan", "queries", "layout", "preview", "save" }) {
        for (const QString &how : keys)
            QTest::addRow("%s, %s", stage, qPrintable(how)) << QString::fromLatin1(stage) << how;
    }
    QTest::newRow("open preview, window close") << "open preview"
                                                << "window close";
}

// A second command pressed just before the interruption is refused (one plan
// asked for); the command ends soon after the interruption; a stopped plan
// is told with the server's text, a stopped report ends quietly; a close
// closes the form once the command has ended; nothing is left on the server
// and no file (nor a temporary one beside it) is written.
void tst_BusyOutput::interruptedCommandLeavesNothing()
{
    QFETCH(QString, stage);
    QFETCH(QString, how);
    const Stage at = stageNamed(stage);
    const bool closes = how != QLatin1String("Esc") && how != QLatin1String("busy box Cancelar");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    countPlans();
    QElapsedTimer clock;
    const auto disturb = [&] {
        QTest::keyClick(keyTarget(), Qt::Key_P, Qt::ControlModifier);
        QTest::mouseClick(form->sbtPrint, Qt::LeftButton);
        clock.start();
        interrupt(how);
    };
    if (at.boxStage.isEmpty())
        whenReady(previewIsShown, disturb);
    else if (stage == QLatin1String("plan"))
        whenReady(planIsComputing, disturb);
    else
        whenReportStage(at.boxStage, how == QLatin1String("busy box Cancelar"), disturb);
    const PreviewSafety safety;
    const qsizetype plansStopped = serverLogCount(planStoppedLog);
    startCommand(at.save, dir.filePath(QStringLiteral("saida.pdf")));

    QVERIFY2(clock.isValid(), "the stage was not reached");
    QVERIFY2(clock.elapsed() < stopWithinMs, qPrintable(QString::number(clock.elapsed())));
    // The server stopped the plan while it computed, before writing it.
    if (stage == QLatin1String("plan"))
        QTRY_VERIFY_WITH_TIMEOUT(serverLogCount(planStoppedLog) > plansStopped, stopWithinMs);
    QCOMPARE(plans, 1);
    const bool toldCancelled = stage == QLatin1String("plan") && !closes;
    QCOMPARE(sink->texts, toldCancelled ? QStringList { cancelledText } : QStringList());
    QVERIFY(!sink->overBusyBox.contains(true));
    if (closes) {
        QTRY_VERIFY(!form);
    } else {
        QVERIFY(form);
        QVERIFY(!FormWork::Running());
        QVERIFY(form->sbtPreview->isEnabled());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    QTRY_COMPARE(planRows(), 0);
    QVERIFY(!activeBusyAnimation());
}

void tst_BusyOutput::boxShowsEachStage_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("stages");
    QTest::newRow("report, save as PDF")
        << true << QStringList { planStage, readingStage, layoutStage, writingStage };
    QTest::newRow("report, preview")
        << false << QStringList { planStage, readingStage, layoutStage };
}

// What the box shows, in order, from the key to the end of the command (its
// stage line read at every pass of the event loop); an open preview has no
// box behind it, and the preview's own Esc closes it.
void tst_BusyOutput::boxShowsEachStage()
{
    QFETCH(bool, save);
    QFETCH(QStringList, stages);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList seen;
    bool boxBehindPreview = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        const QString stage = busyStage();
        if (!stage.isEmpty() && (seen.isEmpty() || seen.last() != stage))
            seen.append(stage);
        if (QDialog *preview = shownPreview()) {
            // Past the moment a box would have shown itself.
            watch.stop();
            QTest::qWait(2 * showAviDelayMsecs);
            boxBehindPreview = visibleBusyBox();
            QTest::keyClick(preview, Qt::Key_Escape);
        }
    });
    watch.start();
    const PreviewSafety safety;
    startCommand(save, dir.filePath(QStringLiteral("saida.pdf")));
    watch.stop();

    QCOMPARE(seen, stages);
    QVERIFY(!boxBehindPreview);
    QCOMPARE(sink->texts, QStringList());
    QTRY_COMPARE(planRows(), 0);
    if (save)
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("saida.pdf"))));
}

void tst_BusyOutput::designerPreviewStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("plan, Esc") << "Esc";
    QTest::newRow("plan, busy box Cancelar") << "busy box Cancelar";
    QTest::newRow("plan, designer close") << "designer close";
    QTest::newRow("preview, Esc") << "Esc";
    QTest::newRow("preview, designer close") << "designer close";
}

// The designer's preview is a work of its own inside the edit: Esc or the
// box's "Cancelar" (the box covers the designer) stop the preview and keep
// the designer, whose preview then works again; closing the designer stops
// the preview and closes the designer after it. A stopped plan is told with
// the server's text; no plan is left either way.
void tst_BusyOutput::designerPreviewStops()
{
    QFETCH(QString, how);
    const bool atPlan
        = QString::fromUtf8(QTest::currentDataTag()).startsWith(QLatin1String("plan"));
    const bool closes = how == QLatin1String("designer close");
    countPlans();
    QPointer<ReportDesigner> designer;
    bool boxOverDesigner = false;
    bool designerStayed = false;
    int previewsShown = 0;
    const auto stop = [&] {
        boxOverDesigner = activeBusyAnimation()->parentWidget() == designer;
        if (how == QLatin1String("Esc")) {
            QTest::keyClick(designer->focusWidget() ? designer->focusWidget() : designer.data(),
                Qt::Key_Escape);
        } else if (how == QLatin1String("busy box Cancelar")) {
            auto *cancel
                = activeBusyAnimation()->findChild<QPushButton *>(QStringLiteral("vrxBusyCancel"));
            QVERIFY(cancel && cancel->isVisible());
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            designer->close();
        }
    };
    answerNextReadyDesigner([&](ReportDesigner *shown) {
        designer = shown;
        // As the window system makes a new modal window the active one;
        // offscreen, nothing does.
        QApplication::setActiveWindow(designer);
        if (atPlan)
            whenReady(planIsComputing, stop);
        else
            whenReportStage(layoutStage, false, stop);
        QTest::keyClick(designer, Qt::Key_F8); // returns when the preview has ended
        designerStayed = designer && designer->isVisible();
        if (closes) {
            QTRY_VERIFY(!designer || !designer->isVisible()); // closes once the preview has ended
            return;
        }
        // Stopped once, it previews again; the preview is closed by its Esc.
        whenReady(previewIsShown, [&] {
            ++previewsShown;
            QTest::keyClick(shownPreview(), Qt::Key_Escape);
        });
        QTest::keyClick(designer, Qt::Key_F8);
        designer->reject();
    });
    const PreviewSafety safety;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);

    QVERIFY(form);
    QTRY_VERIFY(!designer || !designer->isVisible());
    QTRY_VERIFY(!FormWork::Running());
    QVERIFY(boxOverDesigner);
    QVERIFY(designerStayed); // until the preview has ended

    QCOMPARE(previewsShown, closes ? 0 : 1);
    QCOMPARE(plans, closes ? 2 : 3); // the live preview's plan as the designer opened
    QCOMPARE(sink->texts, atPlan ? QStringList { cancelledText } : QStringList());
    QVERIFY(!sink->overBusyBox.contains(true));
    QTRY_COMPARE(planRows(), 0);
    QVERIFY(!activeBusyAnimation());
}

// Esc pressed once the plan is made, as the report starts reading: the report
// stops at its next step, the save writes nothing (no file, no temporary one
// beside it), the command ends without a message and without its
// after-event, and the plan is removed all the same.
void tst_BusyOutput::stoppedReportWritesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("saida.pdf"));
    int rowsOfThePlan = 0;
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    form->rpddPadrao->BeforeGetQueryParams = [&](TParams &params, bool &value) {
        handler(params, value);
        rowsOfThePlan = planRows();
        interrupt(QStringLiteral("Esc"));
    };
    int afterPrints = 0;
    const auto afterPrint = form->rpddPadrao->QRPAfterPrint;
    form->rpddPadrao->QRPAfterPrint = [&](QObject *sender) {
        ++afterPrints;
        afterPrint(sender);
    };
    answerNextDialog<QFileDialog>(
        [&](QFileDialog *dialog) { typeFileNameAndAccept(dialog, file); });
    form->actSalvarPdf->trigger();

    QVERIFY(rowsOfThePlan > 0);
    QVERIFY(form);
    QVERIFY(!FormWork::Running());
    QCOMPARE(sink->texts, QStringList());
    QCOMPARE(afterPrints, 0);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    QVERIFY(form->sbtSalvarComo->isEnabled());
    QTRY_COMPARE(planRows(), 0);
    QVERIFY(!shownBusyAnimation());
}

void tst_BusyOutput::secondCommandIsRefused()
{
    countPlans();
    whenReady(planIsComputing, [&] {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_F8);
        QTest::keyClick(focused, Qt::Key_P, Qt::ControlModifier);
        QTest::mouseClick(form->sbtPrint, Qt::LeftButton);
        QTest::keyClicks(focused, QStringLiteral("99"));
        QTest::keyClick(focused, Qt::Key_Escape);
    });
    const QString dateText = form->depDataInic->Text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);

    QCOMPARE(plans, 1);
    QCOMPARE(sink->texts, QStringList { cancelledText });
    QCOMPARE(sink->overBusyBox, QList<bool> { false });
    QCOMPARE(form->depDataInic->Text(), dateText);
    QTRY_COMPARE(planRows(), 0);
}

void tst_BusyOutput::stoppedPlanIsToldTheSameWhoeverEndsTheCall_data()
{
    QTest::addColumn<int>("graceMs");
    QTest::newRow("plan, the server's answer first") << 20000;
    QTest::newRow("plan, the client gives up first") << 0;
}

// After the user's Esc during the plan, the server answers with its text of a
// cancelled plan within the call's grace, or the client stops waiting first:
// either way the user reads that text once, with no busy box left over it,
// the form is idle again and no plan is left.
void tst_BusyOutput::stoppedPlanIsToldTheSameWhoeverEndsTheCall()
{
    QFETCH(int, graceMs);
    form->netPesqConsProd->SetCancelGrace(graceMs);
    countPlans();
    whenReady(planIsComputing, [this] { QTest::keyClick(keyTarget(), Qt::Key_Escape); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);

    QCOMPARE(plans, 1);
    QCOMPARE(sink->texts, QStringList { cancelledText });
    QCOMPARE(sink->overBusyBox, QList<bool> { false });
    QVERIFY(!FormWork::Running());
    QVERIFY(form->sbtPreview->isEnabled());
    QTRY_COMPARE(planRows(), 0);
    QVERIFY(!activeBusyAnimation());
}

// The client gives up first; the server, told so, stops the plan or removes
// it when it finishes.
void tst_BusyOutput::timedOutPlanLeavesNoPlan()
{
    form->netPesqConsProd->SetTimeout(planDelayMs / 4);
    const qsizetype plansEnded = serverLogCount(planStoppedLog) + serverLogCount(planRemovedLog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QCOMPARE(sink->texts.size(), 1);
    QVERIFY2(sink->texts.first().contains(QStringLiteral("não respondeu a tempo")),
        qPrintable(sink->texts.first()));
    // Once the server is done with the request, whichever way, nothing of it is left.
    QTRY_VERIFY_WITH_TIMEOUT(
        serverLogCount(planStoppedLog) + serverLogCount(planRemovedLog) > plansEnded, 60000);
    QCOMPARE(planRows(), 0);
}

QTEST_MAIN(tst_BusyOutput)
#include "tst_BusyOutput.moc"
