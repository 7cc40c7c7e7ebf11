// Printing for real: the print command sends the report through CUPS to a
// PDF printer queue, and the page that comes out holds the report's text.
// Needs the private scheduler that ./test.sh starts
// (scripts/cups-test-server.sh), named by KRD_TEST_CUPS_SERVER.

#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/PdfText.h"
#include "tests/common/RecordingSink.h"
#include "tests/output/OpenedForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>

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

} // namespace

class tst_Printing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printsThroughTheSystemQueue();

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

QTEST_MAIN(tst_Printing)
#include "tst_Printing.moc"
