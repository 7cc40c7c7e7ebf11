// "Exportar" of the preview that F8 opened on the real form with a real
// server: the file is written from the plan on screen (no second plan is
// asked for nor made), the preview stays open with its notice, and the plan
// is removed once the preview closes; Esc during the export stops it, writes
// no file (nor a temporary one beside it) and leaves the preview open.

#include "db/DemoScale.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportSaveFormat.h"
#include "platform/reports/ReportSavedNotice.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/WorkProbe.h"
#include "tests/output/OpenedForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

// One detail line per plan row: long enough for an export to be stopped
// while it reads.
const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");
const QString readingStage = QStringLiteral("Lendo os dados do relatório");

const ReportSaveFormat &csvFormat()
{
    return ReportSaveFormat::all().at(2);
}

} // namespace

class tst_ExportFromPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportUsesThePlanOnScreen();
    void escDuringTheExportLeavesNoFile();

private:
    int rowsOf(const char *table);
    // F8; `whileOpen` runs on the preview once shown, then Esc closes it.
    void preview(const std::function<void(ReportPreview *)> &whileOpen);
    // Ctrl+S on the preview, the file dialog answered with CSV and `file`.
    void exportFrom(ReportPreview *preview, const QString &file);

    ScreenFixture fixture;
    QTemporaryDir dir;
    std::unique_ptr<RecordingSink> sink;
    QPointer<TfrmPesqConsProd> form;
    int plansAsked = 0;
};

void tst_ExportFromPreview::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY2(fixture.start({}, DemoScale::medium()), qPrintable(fixture.failure()));
}

void tst_ExportFromPreview::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    QTRY_VERIFY_WITH_TIMEOUT(form->cbbReportNames->findText(byBranchAndDish) >= 0, 60000);
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(byBranchAndDish));
    form->depDataInic->SetDate(QDate(2026, 2, 23));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);
    QTRY_VERIFY(form->isActiveWindow());
    plansAsked = 0;
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    form->rpddPadrao->BeforeGetQueryParams = [this, handler](TParams &params, bool &value) {
        ++plansAsked;
        handler(params, value);
    };
}

void tst_ExportFromPreview::cleanup()
{
    dropWorkProbes();
    closeOpenedForm(form);
    QTRY_VERIFY(!FormWork::Running());
    fixture.endSession();
    sink.reset();
}

int tst_ExportFromPreview::rowsOf(const char *table)
{
    QSqlQuery query(fixture.session().database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
        || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_ExportFromPreview::preview(const std::function<void(ReportPreview *)> &whileOpen)
{
    answerNextDialog<ReportPreview>([whileOpen](ReportPreview *preview) {
        QApplication::setActiveWindow(preview); // as the window system does
        whileOpen(preview);
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8); // returns when the preview closed
}

void tst_ExportFromPreview::exportFrom(ReportPreview *preview, const QString &file)
{
    answerNextDialog<QFileDialog>([file](QFileDialog *dialog) {
        dialog->selectNameFilter(csvFormat().filter);
        typeFileNameAndAccept(dialog, file);
    });
    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier); // returns when the export ended
    // Offscreen, nothing gives the preview back its activation.
    QApplication::setActiveWindow(preview);
}

void tst_ExportFromPreview::exportUsesThePlanOnScreen()
{
    const QString file = dir.filePath(QStringLiteral("exportado.csv"));
    int plansOnServer = -1;
    bool noticeShown = false;
    preview([&](ReportPreview *preview) {
        exportFrom(preview, file);
        plansOnServer = rowsOf("CONSPLANCAB");
        noticeShown = preview->savedNotice()->isVisible()
            && preview->savedNotice()->fileName() == QFileInfo(file).absoluteFilePath();
    });

    QCOMPARE(plansAsked, 1);
    QCOMPARE(plansOnServer, 1);
    QVERIFY(noticeShown);
    QCOMPARE(sink->texts, QStringList());
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().count("\r\n") > 100);
    QTRY_COMPARE(rowsOf("CONSPLANCAB") + rowsOf("CONSPLAN"), 0);
}

void tst_ExportFromPreview::escDuringTheExportLeavesNoFile()
{
    const QDir folder(dir.filePath(QStringLiteral("parado")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    bool pressed = false;
    bool boxOverPreview = false;
    bool previewStayed = false;
    bool noticeShown = true;
    preview([&](ReportPreview *preview) {
        whenReportStage(readingStage, false, [&] {
            pressed = true;
            boxOverPreview = activeBusyAnimation()->parentWidget() == preview;
            QTest::keyClick(preview, Qt::Key_Escape);
        });
        exportFrom(preview, folder.filePath(QStringLiteral("parado.csv")));
        previewStayed = preview->isVisible();
        noticeShown = preview->savedNotice()->isVisible();
        QVERIFY(FormWork::Running()); // the preview's command, still open
    });

    QVERIFY(pressed);
    QVERIFY(boxOverPreview);
    QVERIFY(previewStayed);
    QVERIFY(!noticeShown);
    QCOMPARE(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(plansAsked, 1);
    QCOMPARE(sink->texts, QStringList());
    QVERIFY(form);
    QTRY_VERIFY(!FormWork::Running());
    QTRY_COMPARE(rowsOf("CONSPLANCAB") + rowsOf("CONSPLAN"), 0);
    QVERIFY(!activeBusyAnimation());
}

QTEST_MAIN(tst_ExportFromPreview)
#include "tst_ExportFromPreview.moc"
