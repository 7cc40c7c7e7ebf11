// Output commands disturbed while they work, on the real form with a real
// server whose plans are slowed down on purpose: Esc, the busy box's
// "Cancelar", the form's "Cancelar", Ctrl+F4 and the window's close arriving
// while the plan is computed (the window's close also while the preview is
// shown, which keeps the user's keys to itself) never free the
// form under the command, end the command soon, and leave no plan on the
// server; Esc once the report runs stops it with no file written; a second
// command is refused; a plan request that timed out leaves
// nothing behind when the server finishes it later.

#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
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

// Each plan waits this long twice on the server; a plan that was not stopped
// takes at least twice as long.
constexpr int planDelayMs = 3000;
const QString byProduct = QStringLiteral("Consumo planejado por produto");
const QString cancelledText = QStringLiteral("Cálculo cancelado pelo usuário.");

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

} // namespace

class tst_BusyOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interruptedCommandLeavesNoPlan_data();
    void interruptedCommandLeavesNoPlan();
    void stoppedReportWritesNoFile();
    void secondCommandIsRefused();
    void timedOutPlanLeavesNoPlan();

private:
    void interrupt(const QString &how);
    int planRows() const;

    ScreenFixture fixture;
    std::unique_ptr<RecordingSink> sink;
    QPointer<TfrmPesqConsProd> form;
};

void tst_BusyOutput::initTestCase()
{
    QVERIFY2(
        fixture.start({ QStringLiteral("--test-plan-delay-ms"), QString::number(planDelayMs) }),
        qPrintable(fixture.failure()));
}

void tst_BusyOutput::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    QTRY_VERIFY(form->cbbReportNames->findText(byProduct) >= 0);
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(byProduct));
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);
    QTRY_VERIFY(form->isActiveWindow());
    QCOMPARE(planRows(), 0);
}

void tst_BusyOutput::cleanup()
{
    closeOpenedForm(form);
    QTRY_VERIFY(!FormWork::Running());
    fixture.endSession();
    sink.reset();
}

// Plans, their rows and their product lists, whoever made them.
int tst_BusyOutput::planRows() const
{
    int rows = 0;
    for (const char *table : { "CONSPLANCAB", "CONSPLAN", "LISTAPRODCAB", "LISTAPROD" }) {
        QSqlQuery query(fixture.session().database());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            || !query.next())
            return -1;
        rows += query.value(0).toInt();
    }
    return rows;
}

// As a person does it: keys go to the focused control of the form.
void tst_BusyOutput::interrupt(const QString &how)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !form->isAncestorOf(focused))
        focused = form;
    if (how == QLatin1String("Esc")) {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else if (how == QLatin1String("busy box Cancelar")) {
        auto *cancel
            = shownBusyAnimation()->findChild<QPushButton *>(QStringLiteral("vrxBusyCancel"));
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

void tst_BusyOutput::interruptedCommandLeavesNoPlan_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("shown");

    const QStringList cancelled { cancelledText };
    // clang-format off
    QTest::newRow("plan, Esc") << "plan" << "Esc" << false << cancelled;
    QTest::newRow("plan, busy box Cancelar") << "plan" << "busy box Cancelar" << false << cancelled;
    QTest::newRow("plan, form Cancelar") << "plan" << "form Cancelar" << true << QStringList();
    QTest::newRow("plan, Ctrl+F4") << "plan" << "Ctrl+F4" << true << QStringList();
    QTest::newRow("plan, window close") << "plan" << "window close" << true << QStringList();
    QTest::newRow("preview, window close") << "preview" << "window close" << true << QStringList();
    // clang-format on
}

void tst_BusyOutput::interruptedCommandLeavesNoPlan()
{
    QFETCH(QString, stage);
    QFETCH(QString, how);
    QFETCH(bool, closes);
    QFETCH(QStringList, shown);
    QElapsedTimer clock;
    whenReady(
        stage == QLatin1String("plan") ? planIsComputing : previewIsShown, [&] { interrupt(how); });
    // Only when the interruption failed: the preview would wait for ever.
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, this, [] {
        if (QDialog *preview = shownPreview())
            preview->reject();
    });
    safety.start(60000);
    clock.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    const qint64 took = clock.elapsed();

    if (stage == QLatin1String("plan"))
        QVERIFY2(took < 2 * planDelayMs, qPrintable(QString::number(took)));
    QCOMPARE(sink->texts, shown);
    if (closes) {
        QTRY_VERIFY(!form);
    } else {
        QVERIFY(form);
        QVERIFY(!FormWork::Running());
        QVERIFY(form->sbtPreview->isEnabled());
    }
    QTRY_COMPARE(planRows(), 0);
    QVERIFY(!shownBusyAnimation());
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
    int plans = 0;
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    form->rpddPadrao->BeforeGetQueryParams = [&](TParams &params, bool &value) {
        ++plans;
        handler(params, value);
    };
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
    QCOMPARE(form->depDataInic->Text(), dateText);
    QTRY_COMPARE(planRows(), 0);
}

// The client gives up first; the server, told so, stops the plan or removes
// it when it finishes.
void tst_BusyOutput::timedOutPlanLeavesNoPlan()
{
    form->netPesqConsProd->SetTimeout(planDelayMs / 4);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QVERIFY(clock.elapsed() < planDelayMs);
    QCOMPARE(sink->texts.size(), 1);
    QVERIFY2(sink->texts.first().contains(QStringLiteral("não respondeu a tempo")),
        qPrintable(sink->texts.first()));
    QTest::qWait(planDelayMs); // the server would have finished by now
    QTRY_COMPARE(planRows(), 0);
}

QTEST_MAIN(tst_BusyOutput)
#include "tst_BusyOutput.moc"
