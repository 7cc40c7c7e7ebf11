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
#include "platform/reports/ReportSaveFormat.h"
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

// What one command works on. It holds its own copy of the definition, so a change to the
// component's report does not touch a run in progress. The cursor is declared last and is
// therefore destroyed before the definition and parameters it was built from.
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

// Characters that file systems commonly reject become underscores: "A/B: x" with "pdf" is proposed
// as "A_B_ x.pdf". A blank name becomes "relatorio".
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
    // The folder is examined before the file, since a missing folder would otherwise show up only
    // as a missing file. An existing file needs write permission itself, a new one needs it on the
    // folder. With an empty fallback, an empty result means that no obstacle was found.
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
    // A flag of its own is needed because an empty name is valid: it marks a new report.
    m_hasReport = true;
}

void TReportDesignerDialog::LoadReport(const QString &code, const QString &name)
{
    // The load is evaluated first, so when it throws, the report set earlier stays in place.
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

// Returns false when the handler declines the run, and callers then leave without output or
// after-event. Without a handler the declared defaults are used as they are.
bool TReportDesignerDialog::openRun(const ReportDefinition &def, Run &run)
{
    // Cleared before the event and not again afterwards, so a cancel that arrives while the
    // handler runs still counts for this command.
    m_control.reset();
    run.def = def;
    run.params = def.declaredParams();
    bool value = true;
    if (BeforeGetQueryParams)
        BeforeGetQueryParams(run.params, value);
    // Recorded before `value` is looked at, so LastParams() also reflects a run that the handler
    // declined.
    m_lastParams = run.params;
    if (!value)
        return false;
    // The wait cursor starts after the handler has returned, so dialogs it opens show the normal
    // pointer.
    const WaitCursor wait;
    run.cursor = std::make_unique<ReportCursor>(run.def, run.params, m_db, &m_control);
    return true;
}

// The paged layout of a run, stored whole (the page count is printed on
// every page, so it must be known before the first one is drawn).
void TReportDesignerDialog::layOut(Run &run, ReportPageStore &pages, ReportPageFormat &format,
    const QDateTime &madeAt, ReportRunControl &control)
{
    ReportLayout layout(run.def, *run.cursor, run.params);
    layout.setNow(madeAt);
    layout.setRunControl(&control);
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
    printer.setPageLayout(ReportPainter::pageLayout({ m_def.page.paperSize(), 0, QString(), {} }));
    if (!choosePrintDestination(printer))
        return;
    Run run;
    if (!openRun(m_def, run))
        return;
    {
        const WaitCursor wait;
        ReportPageStore pages;
        ReportPageFormat format;
        layOut(run, pages, format, now(), m_control);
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
    const QDateTime shownAt = now();
    {
        const WaitCursor wait;
        preview = std::make_unique<ReportPreview>(
            run.def, run.params, std::move(run.cursor), shownAt, parent, &m_control);
    }
    // The user looks at the pages from now on: a progress box goes away.
    m_control.step(ReportProgress::Stage::Shown, preview->pagesLaidOut());
    preview->setWindowTitle(tr("Visualização - %1").arg(m_name.isEmpty() ? def.title : m_name));
    preview->resize(900, 700);
    connect(preview.get(), &ReportPreview::printRequested, preview.get(),
        [this, &preview] { krdwidgets::guard([&] { printFromPreview(*preview); }); });
    connect(preview.get(), &ReportPreview::exportRequested, preview.get(),
        [this, &preview, &run, shownAt] {
            krdwidgets::guard([&] { exportFromPreview(*preview, run, shownAt); });
        });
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

// The preview's report into a file of the user's choice, from the run on
// screen: its parameters as they are (no new event, so the same plan), its
// pages when they are all laid out, else its queries read again.
void TReportDesignerDialog::exportFromPreview(
    ReportPreview &preview, const Run &shown, const QDateTime &shownAt)
{
    QString fileName;
    ReportSaveFormat format;
    if (!chooseExportFile(preview, fileName, format))
        return;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            tr("Não foi possível gravar o arquivo \"%1\": %2")
                .arg(fileName, writeFailureReason(QFileInfo(fileName), file.errorString())));
    Run run { shown.def, shown.params, nullptr };
    const auto write = [&] {
        m_exportControl.reset();
        const WaitCursor wait;
        writeRun(run, file, format, shownAt, m_exportControl, &preview);
    };
    try {
        if (PreviewExportRun)
            PreviewExportRun(m_exportControl, write);
        else
            write();
    } catch (const ReportCancelled &) {
        return; // stopped by the user: no file, nothing to tell
    }
    preview.showSavedFile(fileName);
}

// The save dialog of the export, with the formats of "Salvar como", the one
// last chosen offered first.
bool TReportDesignerDialog::chooseExportFile(
    QWidget &parent, QString &fileName, ReportSaveFormat &format)
{
    const QString title = m_name.isEmpty() ? m_def.title : m_name;
    QFileDialog dialog(&parent, tr("Exportar %1").arg(title));
    dialog.setObjectName(QStringLiteral("previewExportDialog"));
    krdwidgets::prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ReportSaveFormat::filters().split(QStringLiteral(";;")));
    const ReportSaveFormat last = ReportSaveFormat::ofFilter(m_exportFilter);
    dialog.selectNameFilter(last.filter);
    dialog.setDefaultSuffix(last.suffix);
    // The default suffix follows the type the user picks.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(ReportSaveFormat::ofFilter(filter).suffix);
    });
    dialog.selectFile(suggestedFileName(title, last.suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    format = ReportSaveFormat::ofFilter(dialog.selectedNameFilter());
    m_exportFilter = format.filter;
    return true;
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
        ReportSaveFormat format { QString(), suffix, m_csvDialect, m_textPages, m_xlsxTotals };
        writeRun(run, file, format, now(), m_control, nullptr);
    }
    if (QRPAfterPrint)
        QRPAfterPrint(this);
}

// The file of a run in `format`, written into `file` (open) or, for a
// spreadsheet, in its place. The pages of `laidOut` serve the paged formats
// when it has them all; the rest reads the run's queries, opening them when
// the run has no cursor yet.
void TReportDesignerDialog::writeRun(Run &run, QSaveFile &file, const ReportSaveFormat &format,
    const QDateTime &madeAt, ReportRunControl &control, const ReportPreview *laidOut)
{
    const bool paged = format.suffix == QLatin1String("pdf")
        || (format.suffix == QLatin1String("txt") && format.textPages);
    const bool reusePages = paged && laidOut && laidOut->complete();
    if (!run.cursor && !reusePages)
        run.cursor = std::make_unique<ReportCursor>(run.def, run.params, m_db, &control);
    if (format.suffix == QLatin1String("xlsx")) {
        // The spreadsheet library writes its own file (whole or not at all).
        file.cancelWriting();
        ReportXlsxWriter::write(
            run.def, run.params, *run.cursor, file.fileName(), madeAt, &control, format.xlsxTotals);
        return;
    }
    if (format.suffix == QLatin1String("csv")) {
        ReportCsvWriter::write(run.def, *run.cursor, file, &control, format.csvDialect);
    } else if (!paged) {
        ReportLayout layout(run.def, *run.cursor, run.params, ReportLayout::Mode::Continuous);
        layout.setNow(madeAt);
        ReportTextWriter::write(layout, file, &control);
    } else {
        ReportPageStore ownPages;
        ReportPageFormat ownFormat;
        if (!reusePages)
            layOut(run, ownPages, ownFormat, madeAt, control);
        const ReportPageStore &pages = reusePages ? *laidOut->pages() : ownPages;
        const ReportPageFormat pageFormat = reusePages ? laidOut->format() : ownFormat;
        if (format.suffix == QLatin1String("txt"))
            ReportTextWriter::writePages(pageFormat, pages, file, &control);
        else
            ReportPdfWriter::write(
                pageFormat, pages, file, m_name.isEmpty() ? run.def.title : m_name, &control);
    }
    commit(file);
}

// QSaveFile remembers earlier write errors and refuses the commit after one, so this check also
// catches failures that a writer did not notice.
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
