// Printing for real: the print command sends the report through CUPS to a
// PDF printer queue, and the page that comes out holds the report's text;
// the pages and copies chosen in the print dialog, from the form and from
// the preview, are what the scheduler's page log records for the job.
// Needs the private scheduler that ./test.sh starts
// (scripts/cups-test-server.sh), named by KRD_TEST_CUPS_SERVER.

#include "platform/reports/ReportPreview.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/PdfText.h"
#include "tests/common/RecordingSink.h"
#include "tests/output/OpenedForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

const QString queue = QStringLiteral("KRD_PDF");

// The PDF files of the queue's output folder newer than `since`.
QStringList newPdfs(const QDir &folder, const QDateTime &since)
{
    QStringList found;
    for (const QFileInfo &file : folder.entryInfoList({ QStringLiteral("*.pdf") }, QDir::Files)) {
        if (file.lastModified() >= since && file.size() > 0)
            found.append(file.absoluteFilePath());
    }
    return found;
}

// The private scheduler's page log: one line per job, "QUEUE JOB USER [DATE]
// total IMPRESSIONS ...", the impressions counting every copy.
QString pageLogPath()
{
    return QFileInfo(qEnvironmentVariable("KRD_TEST_CUPS_SERVER")).absolutePath()
        + QStringLiteral("/log/page_log");
}

QStringList pageLogLines()
{
    QFile log(pageLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Types `value` into a spin box of the print dialog, as a person does.
void typeInto(QSpinBox *box, int value)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
}

} // namespace

class tst_Printing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printsThroughTheSystemQueue();
    void printsThePagesAndCopiesAsked_data();
    void printsThePagesAndCopiesAsked();

private:
    ScreenFixture fixture;
};

void tst_Printing::initTestCase()
{
    const QString server = qEnvironmentVariable("KRD_TEST_CUPS_SERVER");
    if (server.isEmpty())
        QSKIP("no CUPS scheduler for this run (./test.sh starts one with "
              "scripts/cups-test-server.sh when cups and printer-driver-cups-pdf are installed "
              "and it runs as root; then KRD_TEST_CUPS_SERVER names it)");
    // Before Qt's print support first asks CUPS for its printers.
    qputenv("CUPS_SERVER", server.toLocal8Bit());
    QVERIFY2(QPrinterInfo::availablePrinterNames().contains(queue),
        qPrintable(QPrinterInfo::availablePrinterNames().join(u',')));
    QVERIFY2(fixture.start(), qPrintable(fixture.failure()));
}

void tst_Printing::printsThroughTheSystemQueue()
{
    RecordingSink sink;
    fixture.newSession();
    QPointer<TfrmPesqConsProd> form = openActivatedForm();
    QTRY_VERIFY_WITH_TIMEOUT(form->cbbReportNames->count() > 0, 60000);
    const QString report = QStringLiteral("Consumo planejado por produto");
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(report));
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);

    const QDir output(QDir::homePath() + QStringLiteral("/PDF"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString chosenPrinter;
    answerNextDialog<QPrintDialog>([&chosenPrinter](QPrintDialog *dialog) {
        chosenPrinter = dialog->printer()->printerName();
        dialog->accept();
    });
    form->sbtPrint->click();
    QVERIFY2(sink.texts.isEmpty(), qPrintable(sink.texts.join(u'\n')));
    QCOMPARE(chosenPrinter, queue);
    QCOMPARE(form->rpddPadrao->LastPageCount() > 0, true);

    // cups-pdf converts the job in the background and writes it a few seconds later.
    QStringList printed;
    QTRY_VERIFY_WITH_TIMEOUT(!(printed = newPdfs(output, before)).isEmpty(), 120000);
    QString text;
    QTRY_VERIFY_WITH_TIMEOUT(!(text = pdfText(printed.first())).isEmpty(), 30000);
    QVERIFY2(text.contains(report), qPrintable(text.left(2000)));
    QVERIFY2(text.contains(QStringLiteral("02/03/2026")), qPrintable(text.left(2000)));
    for (const QString &file : printed)
        QFile::remove(file);
    closeOpenedForm(form);
    fixture.endSession();
}

void tst_Printing::printsThePagesAndCopiesAsked_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("from the form") << false;
    QTest::newRow("from the preview") << true;
}

// Pages 2 to 3, two copies, collated: the job has two pages, printed twice.
void tst_Printing::printsThePagesAndCopiesAsked()
{
    QFETCH(bool, fromPreview);
    RecordingSink sink;
    fixture.newSession();
    QPointer<TfrmPesqConsProd> form = openActivatedForm();
    QTRY_VERIFY(form->cbbReportNames->count() > 0);
    const QString report = QStringLiteral("Consumo planejado por filial e prato");
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(report));
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);

    const qsizetype jobsBefore = pageLogLines().size();
    const auto answerPrintDialog = [](QPrintDialog *dialog) {
        auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
        auto *from = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
        auto *to = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
        auto *copies = dialog->findChild<QSpinBox *>(QStringLiteral("copies"));
        auto *collate = dialog->findChild<QCheckBox *>(QStringLiteral("collate"));
        QVERIFY(range && from && to && copies && collate);
        QTest::mouseClick(range, Qt::LeftButton, {}, QPoint(5, range->height() / 2));
        typeInto(to, 3);
        typeInto(from, 2);
        typeInto(copies, 2);
        if (!collate->isChecked())
            QTest::mouseClick(collate, Qt::LeftButton, {}, QPoint(5, collate->height() / 2));
        QCOMPARE(from->value(), 2);
        QCOMPARE(to->value(), 3);
        QCOMPARE(copies->value(), 2);
        dialog->accept();
    };
    if (fromPreview) {
        answerNextDialog<ReportPreview>([&](ReportPreview *preview) {
            answerNextDialog<QPrintDialog>(answerPrintDialog);
            preview->findChild<QPushButton *>(QStringLiteral("print"))->click();
            preview->close();
        });
        form->sbtPreview->click();
    } else {
        answerNextDialog<QPrintDialog>(answerPrintDialog);
        form->sbtPrint->click();
    }
    QVERIFY2(sink.texts.isEmpty(), qPrintable(sink.texts.join(u'\n')));
    QVERIFY2(form->rpddPadrao->LastPageCount() >= 3,
        qPrintable(QString::number(form->rpddPadrao->LastPageCount())));

    // The scheduler logs the job once its filters have counted the pages.
    QTRY_VERIFY_WITH_TIMEOUT(pageLogLines().size() > jobsBefore, 120000);
    const QString job = pageLogLines().at(jobsBefore);
    QVERIFY2(job.contains(QRegularExpression(QStringLiteral(" total 4 "))), qPrintable(job));
    for (const QString &file : newPdfs(QDir(QDir::homePath() + QStringLiteral("/PDF")),
             QDateTime::currentDateTime().addSecs(-600))) {
        if (file.contains(QStringLiteral("filial_e_prato")))
            QFile::remove(file);
    }
    closeOpenedForm(form);
    fixture.endSession();
}

QTEST_MAIN(tst_Printing)
#include "tst_Printing.moc"
