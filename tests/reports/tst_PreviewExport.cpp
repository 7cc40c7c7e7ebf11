// "Exportar" of an open preview, as a person uses it (Ctrl+S or the button,
// the file dialog, the notice's buttons): the file is the one "Salvar como"
// writes for the same run, in every format, whether the preview has laid out
// every page or not; no new parameters are asked for (so no new plan); a
// stopped export writes no file and leaves the preview as it was.

#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportSaveFormat.h"
#include "platform/reports/ReportSavedNotice.h"
#include "platform/reports/ReportStageProbe.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/reports/ReportFixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QString byProduct = QStringLiteral("Consumo planejado por produto");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// What a file holds apart from the moment it was made: a PDF without its
// file identifier; a spreadsheet's entries, each by name, without the
// creation time of its properties.
QByteArray contentOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf")))
        return QString::fromLatin1(readAll(path))
            .remove(QRegularExpression(QStringLiteral("/ID \\[<[0-9a-f]+> <[0-9a-f]+>\\]")))
            .toLatin1();
    if (!path.endsWith(QLatin1String(".xlsx")))
        return readAll(path);
    QByteArray content;
    const QByteArray entries = run(QStringLiteral("unzip"), { QStringLiteral("-Z1"), path });
    for (const QByteArray &entry : entries.split('\n')) {
        if (entry.isEmpty())
            continue;
        QString text = QString::fromUtf8(
            run(QStringLiteral("unzip"), { QStringLiteral("-p"), path, QString::fromUtf8(entry) }));
        text.remove(
            QRegularExpression(QStringLiteral("<dcterms:(created|modified)[^<]*</dcterms:\\1>")));
        content += entry + '\n' + text.toUtf8() + '\n';
    }
    return content;
}

// The preview of the next Preview() lays out only what is asked for: the
// background layout is off before the preview's event loop first runs.
void keepNextPreviewFromLayingOutAhead()
{
    ReportStageProbe::install([](ReportProgress::Stage stage) {
        if (stage != ReportProgress::Stage::Shown)
            return false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *preview = qobject_cast<ReportPreview *>(window))
                preview->setBackgroundLayout(false);
        }
        return true;
    });
}

// Takes the URLs the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class tst_PreviewExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportWritesWhatSaveAsWrites_data();
    void exportWritesWhatSaveAsWrites();
    void noticeOpensTheFileAndItsFolder();
    void stoppedExportWritesNoFileAndKeepsThePreview();

private:
    // Opens the preview, runs `whileOpen` on it, then closes it.
    void preview(const std::function<void(ReportPreview *)> &whileOpen);
    // Ctrl+S on the preview (or a click on "Exportar"), the file dialog
    // answered with `filter` and `file`.
    void exportFrom(
        ReportPreview *preview, const QString &filter, const QString &file, bool byButton = false);

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<TReportDesignerDialog> m_dialog;
    QStringList m_events;
};

void tst_PreviewExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ReportValueFormat::setCodePicture(QStringLiteral("product"), QStringLiteral("99.99.999"));
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("export.db")), QStringLiteral("export"));
    ReportFixture::fill(m_db);
    ReportFixture::addLargePlan(m_db, 9, 5, 250); // five pages
}

void tst_PreviewExport::init()
{
    m_events.clear();
    m_dialog = std::make_unique<TReportDesignerDialog>();
    m_dialog->SetDatabase(m_db);
    m_dialog->SetNow(QDateTime(QDate(2025, 3, 3), QTime(7, 30)));
    m_dialog->LoadReport(QStringLiteral("KRD063"), byProduct);
    m_dialog->BeforeGetQueryParams = [this](TParams &params, bool &) {
        m_events << QStringLiteral("BeforeGetQueryParams");
        QHash<QString, QString> values = ReportFixture::screenValues();
        values.insert(ReportFixture::planValues(QStringLiteral("9")));
        values.insert(QStringLiteral("P_NRLISTAPROD"), QStringLiteral("5"));
        ReportFixture::apply(params, values);
    };
    m_dialog->QRPAfterPrint = [this](QObject *) { m_events << QStringLiteral("QRPAfterPrint"); };
    m_dialog->QRPAfterPreview
        = [this](QObject *) { m_events << QStringLiteral("QRPAfterPreview"); };
}

void tst_PreviewExport::cleanup()
{
    ReportStageProbe::remove();
    m_dialog.reset();
    QCOMPARE(ReportPageStore::pagesHeld(), 0);
    QCOMPARE(ReportCursor::openCount(), 0);
}

void tst_PreviewExport::preview(const std::function<void(ReportPreview *)> &whileOpen)
{
    answerNextDialog<ReportPreview>([whileOpen](ReportPreview *preview) {
        QApplication::setActiveWindow(preview); // as the window system does
        whileOpen(preview);
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    m_dialog->Preview();
}

void tst_PreviewExport::exportFrom(
    ReportPreview *preview, const QString &filter, const QString &file, bool byButton)
{
    bool asked = false;
    answerNextDialog<QFileDialog>([&](QFileDialog *dialog) {
        asked = true;
        QCOMPARE(dialog->nameFilters().join(QStringLiteral(";;")), ReportSaveFormat::filters());
        dialog->selectNameFilter(filter);
        typeFileNameAndAccept(dialog, file);
    });
    // Returns once written.
    if (byButton)
        QTest::mouseClick(preview->findChild<QPushButton *>("export"), Qt::LeftButton);
    else
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(asked);
    // The window system gives the preview back its activation once the file
    // dialog has closed; offscreen, nothing does.
    QApplication::setActiveWindow(preview);
}

void tst_PreviewExport::exportWritesWhatSaveAsWrites_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("allLaidOut");
    for (const ReportSaveFormat &format : ReportSaveFormat::all()) {
        for (const bool allLaidOut : { true, false })
            QTest::addRow("%s, %s", qPrintable(format.filter),
                allLaidOut ? "every page laid out" : "page 1 laid out")
                << format.filter << allLaidOut;
    }
}

void tst_PreviewExport::exportWritesWhatSaveAsWrites()
{
    QFETCH(QString, filter);
    QFETCH(bool, allLaidOut);
    const ReportSaveFormat format = ReportSaveFormat::ofFilter(filter);
    const QString saved = m_dir.filePath(QStringLiteral("salvo.") + format.suffix);
    const QString exported = m_dir.filePath(QStringLiteral("exportado.") + format.suffix);
    QFile::remove(saved);
    QFile::remove(exported);
    m_dialog->SetCsvDialect(format.csvDialect);
    m_dialog->SetTextPages(format.textPages);
    m_dialog->SetXlsxTotals(format.xlsxTotals);
    m_dialog->SaveAs(saved);
    m_events.clear();

    if (!allLaidOut)
        keepNextPreviewFromLayingOutAhead();
    QString notice;
    bool laidOutAtExport = false;
    preview([&](ReportPreview *preview) {
        if (allLaidOut)
            QTRY_VERIFY_WITH_TIMEOUT(preview->complete(), 60000);
        exportFrom(preview, filter, exported);
        laidOutAtExport = preview->complete();
        QVERIFY(preview->savedNotice()->isVisible());
        notice = preview->savedNotice()->text();
    });

    QCOMPARE(laidOutAtExport, allLaidOut); // the export laid out nothing on screen
    QCOMPARE(m_events, QStringList({ "BeforeGetQueryParams", "QRPAfterPreview" }));
    QCOMPARE(notice, QStringLiteral("Arquivo salvo: %1").arg(QDir::toNativeSeparators(exported)));
    const QByteArray expected = contentOf(saved);
    QVERIFY(expected.size() > 100);
    QCOMPARE(contentOf(exported), expected);
}

void tst_PreviewExport::noticeOpensTheFileAndItsFolder()
{
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const QString file = m_dir.filePath(QStringLiteral("aviso.pdf"));
    bool previewUsable = false;
    preview([&](ReportPreview *preview) {
        exportFrom(preview, ReportSaveFormat::all().first().filter, file, true);
        auto *notice = preview->savedNotice();
        QTest::mouseClick(notice->findChild<QPushButton *>("savedNoticeOpen"), Qt::LeftButton);
        QTest::keyClick(preview, Qt::Key_P, Qt::AltModifier); // "Mostrar na &pasta"
        // A button pressed by its key clicks after a short animation.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened.size(), 2, 30000);
        // Not modal: the pages still turn under it.
        QTest::keyClick(preview, Qt::Key_PageDown);
        previewUsable = preview->currentPage() == 2;
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(desktop.opened,
        QList<QUrl>({ QUrl::fromLocalFile(file), QUrl::fromLocalFile(m_dir.path()) }));
    QVERIFY(previewUsable);
}

// The form's hook stops the export as the user's Esc would, once it writes.
void tst_PreviewExport::stoppedExportWritesNoFileAndKeepsThePreview()
{
    bool stop = true;
    m_dialog->PreviewExportRun
        = [&stop](ReportRunControl &control, const std::function<void()> &write) {
              control.setProgressCallback([&](const ReportProgress &progress) {
                  if (stop && progress.stage == ReportProgress::Stage::Writing)
                      control.cancel();
              });
              write();
              control.setProgressCallback(nullptr);
          };
    const QDir folder(m_dir.filePath(QStringLiteral("parado")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    keepNextPreviewFromLayingOutAhead();
    int pagesAfterStop = -1;
    bool noticeAfterStop = true;
    preview([&](ReportPreview *preview) {
        exportFrom(preview, ReportSaveFormat::all().first().filter, folder.filePath("a.pdf"));
        noticeAfterStop = preview->savedNotice()->isVisible();
        QTest::keyClick(preview, Qt::Key_End); // the preview's own layout goes on
        pagesAfterStop = preview->pageCountKnown() ? preview->pagesLaidOut() : -1;
        stop = false;
        exportFrom(preview, ReportSaveFormat::all().first().filter, folder.filePath("b.pdf"));
    });
    QVERIFY(!noticeAfterStop);
    QCOMPARE(pagesAfterStop, 5);
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("b.pdf") });
    QCOMPARE(m_events, QStringList({ "BeforeGetQueryParams", "QRPAfterPreview" }));
}

QTEST_MAIN(tst_PreviewExport)
#include "tst_PreviewExport.moc"
