#include "platform/reports/TReportDesignerDialog.h"

#include "platform/reports/ReportCsvWriter.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPainter.h"
#include "platform/reports/ReportPdfWriter.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/ReportTextWriter.h"
#include "platform/reports/ReportXlsxWriter.h"
#include "platform/reports/WaitCursor_p.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/WidgetGuard.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>

struct TReportDesignerDialog::Run
{
    ReportDefinition def;
    TParams params;
    std::unique_ptr<ReportCursor> cursor;
};

namespace {

// The user's documents folder when it exists, else the home folder: a file
// name proposed there is absolute and its folder can be written to.
QString existingDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString suggestedFileName(const QString &reportName, const QString &suffix)
{
    QString base
        = reportName.trimmed().isEmpty() ? QStringLiteral("relatorio") : reportName.trimmed();
    for (const QChar bad : QStringLiteral("/\\:*?\"<>|"))
        base.replace(bad, u'_');
    return QDir(existingDocumentsFolder()).filePath(base + u'.' + suffix);
}

// Why a file cannot be written, from its folder and the file itself; `fallback`
// (the system's error text) when neither explains it.
QString writeFailureReason(const QFileInfo &file, const QString &fallback)
{
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QObject::tr("a pasta \"%1\" não existe.").arg(folder.absoluteFilePath());
    if (!folder.isDir())
        return QObject::tr("\"%1\" não é uma pasta.").arg(folder.absoluteFilePath());
    if (file.exists() && !file.isWritable())
        return QObject::tr("sem permissão de escrita no arquivo.");
    if (!file.exists() && !folder.isWritable())
        return QObject::tr("sem permissão de escrita na pasta \"%1\".")
            .arg(folder.absoluteFilePath());
    return fallback;
}

} // namespace

TReportDesignerDialog::TReportDesignerDialog(QObject *owner)
    : QObject(owner)
{ }

TReportDesignerDialog::~TReportDesignerDialog() = default;

ReportDesigner *TReportDesignerDialog::ActiveDesigner() const
{
    return m_designer;
}

QStringList TReportDesignerDialog::SaveFormats()
{
    return { QStringLiteral("pdf"), QStringLiteral("xlsx"), QStringLiteral("csv"),
        QStringLiteral("txt") };
}

void TReportDesignerDialog::SetReport(
    const QString &code, const QString &name, const ReportDefinition &def)
{
    m_code = code;
    m_name = name;
    m_def = def;
    m_hasReport = true;
}

void TReportDesignerDialog::LoadReport(const QString &code, const QString &name)
{
    SetReport(code, name, ReportStore(m_db).load(code, name));
}

void TReportDesignerDialog::requireReport() const
{
    if (!m_hasReport)
        throw ReportError(QStringLiteral("Nenhum relatório foi escolhido."));
}

QDateTime TReportDesignerDialog::now() const
{
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

bool TReportDesignerDialog::openRun(const ReportDefinition &def, Run &run)
{
    m_control.reset();
    run.def = def;
    run.params = def.declaredParams();
    bool value = true;
    if (BeforeGetQueryParams)
        BeforeGetQueryParams(run.params, value);
    m_lastParams = run.params;
    if (!value)
        return false;
    const WaitCursor wait;
    run.cursor = std::make_unique<ReportCursor>(run.def, run.params, m_db, &m_control);
    return true;
}

// The paged layout of a run, stored whole (the page count is printed on
// every page, so it must be known before the first one is drawn).
void TReportDesignerDialog::layOut(Run &run, ReportPageStore &pages, ReportPageFormat &format)
{
    ReportLayout layout(run.def, *run.cursor, run.params);
    layout.setNow(now());
    layout.setRunControl(&m_control);
    format = layout.format();
    pages.appendAll(layout);
    run.cursor.reset();
    m_lastPageCount = pages.count();
}

void TReportDesignerDialog::Print()
{
    requireReport();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_name);
    printer.setPageLayout(ReportPainter::pageLayout({ m_def.page.paperSize(), 0, QString() }));
    if (!choosePrintDestination(printer))
        return;
    Run run;
    if (!openRun(m_def, run))
        return;
    {
        const WaitCursor wait;
        ReportPageStore pages;
        ReportPageFormat format;
        layOut(run, pages, format);
        printPages(format, pages, printer);
    }
    if (QRPAfterPrint)
        QRPAfterPrint(this);
}

// On a printer, or into the chosen PDF file written whole or not at all.
void TReportDesignerDialog::printPages(
    const ReportPageFormat &format, const ReportPageStore &pages, QPrinter &printer)
{
    // A page range of the print dialog's "print to file" is drawn by the
    // painter, which prints only the pages asked for.
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.pageRanges().isEmpty()) {
        ReportPainter::paint(format, pages, printer, &m_control);
        return;
    }
    QSaveFile file(printer.outputFileName());
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            tr("Não foi possível gravar o arquivo \"%1\": %2")
                .arg(file.fileName(),
                    writeFailureReason(QFileInfo(file.fileName()), file.errorString())));
    ReportPdfWriter::write(format, pages, file, m_name, &m_control);
    commit(file);
}

bool TReportDesignerDialog::choosePrintDestination(QPrinter &printer, int pageCount)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        QPrintDialog dialog(&printer, m_dialogParent);
        dialog.setWindowTitle(tr("Imprimir %1").arg(m_name));
        // The pages are drawn here, so the dialog's page range reaches the
        // printer (ReportPainter prints only those pages); copies, collation
        // and both sides go to the printing system with the job.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        if (pageCount > 0)
            dialog.setMinMax(1, pageCount);
        return dialog.exec() == QDialog::Accepted;
    }
    // No printer configured: the pages go to a PDF file of the user's choice.
    QFileDialog dialog(m_dialogParent, tr("Não há impressora configurada: imprimir em PDF"));
    dialog.setObjectName(QStringLiteral("printToPdfDialog"));
    krdwidgets::prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(suggestedFileName(m_name, QStringLiteral("pdf")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QFileInfo chosen(dialog.selectedFiles().first());
    if (const QString reason = writeFailureReason(chosen, QString()); !reason.isEmpty())
        throw ReportError(tr("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(chosen.absoluteFilePath(), reason));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.selectedFiles().first());
    return true;
}

void TReportDesignerDialog::Preview()
{
    requireReport();
    previewDefinition(m_def);
}

void TReportDesignerDialog::previewDefinition(const ReportDefinition &def)
{
    Run run;
    if (!openRun(def, run))
        return;
    // Over the designer when it asked for the preview.
    QWidget *parent
        = m_designer ? static_cast<QWidget *>(m_designer.data()) : m_dialogParent.data();
    std::unique_ptr<ReportPreview> preview;
    {
        const WaitCursor wait;
        preview = std::make_unique<ReportPreview>(
            run.def, run.params, std::move(run.cursor), now(), parent, &m_control);
    }
    // The user looks at the pages from now on: a progress box goes away.
    m_control.step(ReportProgress::Stage::Shown, preview->pagesLaidOut());
    preview->setWindowTitle(tr("Visualização - %1").arg(m_name.isEmpty() ? def.title : m_name));
    preview->resize(900, 700);
    connect(preview.get(), &ReportPreview::printRequested, preview.get(),
        [this, &preview] { krdwidgets::guard([&] { printFromPreview(*preview); }); });
    connect(preview.get(), &QDialog::finished, preview.get(),
        [this, &preview] { m_lastPageCount = preview->pagesLaidOut(); });
    preview->exec();
    preview.reset();
    if (QRPAfterPreview)
        QRPAfterPreview(this);
}

void TReportDesignerDialog::printFromPreview(ReportPreview &preview)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_name);
    printer.setPageLayout(ReportPainter::pageLayout(preview.format()));
    if (!choosePrintDestination(printer, preview.pageCountKnown() ? preview.pagesLaidOut() : 0))
        return;
    const WaitCursor wait;
    preview.layOutAll();
    // A preview closed while it read the rest has no whole report to print.
    if (preview.pages() && preview.pageCountKnown())
        printPages(preview.format(), *preview.pages(), printer);
}

void TReportDesignerDialog::SaveAs(const QString &fileName)
{
    requireReport();
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!SaveFormats().contains(suffix))
        throw ReportError(tr("O relatório não pode ser gravado como \"%1\": use um arquivo .pdf, "
                             ".xlsx, .csv ou .txt.")
                              .arg(QFileInfo(fileName).fileName()));
    // Opened before the event, so that a file that cannot be written stops
    // the command before anything is prepared for it. Written whole or not at
    // all: a failed or cancelled save leaves an earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            tr("Não foi possível gravar o arquivo \"%1\": %2")
                .arg(fileName, writeFailureReason(QFileInfo(fileName), file.errorString())));
    Run run;
    if (!openRun(m_def, run))
        return;
    {
        const WaitCursor wait;
        if (suffix == QLatin1String("xlsx")) {
            // The spreadsheet library writes its own file (whole or not at all).
            file.cancelWriting();
            ReportXlsxWriter::write(
                run.def, run.params, *run.cursor, fileName, now(), &m_control, m_xlsxTotals);
        } else if (suffix == QLatin1String("csv")) {
            ReportCsvWriter::write(run.def, *run.cursor, file, &m_control, m_csvDialect);
        } else if (suffix == QLatin1String("txt") && m_textPages) {
            ReportPageStore pages;
            ReportPageFormat format;
            layOut(run, pages, format);
            ReportTextWriter::writePages(format, pages, file, &m_control);
        } else if (suffix == QLatin1String("txt")) {
            ReportLayout layout(run.def, *run.cursor, run.params, ReportLayout::Mode::Continuous);
            layout.setNow(now());
            ReportTextWriter::write(layout, file, &m_control);
        } else {
            ReportPageStore pages;
            ReportPageFormat format;
            layOut(run, pages, format);
            ReportPdfWriter::write(
                format, pages, file, m_name.isEmpty() ? run.def.title : m_name, &m_control);
        }
        if (suffix != QLatin1String("xlsx"))
            commit(file);
    }
    if (QRPAfterPrint)
        QRPAfterPrint(this);
}

void TReportDesignerDialog::commit(QSaveFile &file) const
{
    if (!file.commit())
        throw ReportError(tr("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(file.fileName(), file.errorString()));
}

bool TReportDesignerDialog::Edit()
{
    requireReport();
    ReportDesigner designer(m_code, m_name, m_def, m_db, m_dialogParent);
    designer.setObjectName(QStringLiteral("reportDesigner"));
    designer.setOperatorCode(m_operatorCode);
    designer.PreviewRequested = [this](const ReportDefinition &def) {
        if (DesignerPreviewRun)
            DesignerPreviewRun([&] { previewDefinition(def); });
        else
            previewDefinition(def);
    };
    designer.PreviewStopRequested = [this] {
        m_control.cancel();
        emit designerPreviewStopRequested();
    };
    // The live preview's run: its parameters (and the plan) are asked for as
    // the designer opens and at each "Atualizar", each earlier run ended as a
    // preview is; the last ends with the designer.
    bool livePreviewRun = false;
    const auto endLivePreviewRun = [&] {
        if (std::exchange(livePreviewRun, false) && QRPAfterPreview)
            QRPAfterPreview(this);
    };
    const auto askParams = [&](TParams &params, bool &value) {
        endLivePreviewRun();
        if (BeforeGetQueryParams)
            BeforeGetQueryParams(params, value);
        m_lastParams = params;
        livePreviewRun = value;
    };
    designer.livePreview()->setNow(now());
    designer.livePreview()->ParamsRequested = [&](TParams &params, QString &) {
        bool value = true;
        if (DesignerDataRun)
            DesignerDataRun([&] { askParams(params, value); });
        else
            askParams(params, value);
        return value;
    };
    if (BeforeGetQueryParams && !m_def.parameters.isEmpty())
        designer.livePreview()->renewSoon();
    m_designer = &designer;
    designer.exec();
    m_designer = nullptr;
    designer.livePreview()->ParamsRequested = nullptr;
    endLivePreviewRun();
    if (!designer.saved())
        return false;
    SetReport(m_code, designer.savedName(), designer.savedDefinition());
    return true;
}
