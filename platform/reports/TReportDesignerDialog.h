#pragma once

#include "platform/data/TParams.h"
#include "platform/reports/CsvRowWriter.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <exception>
#include <functional>

class QPrinter;
class QSaveFile;
class QWidget;
class ReportDesigner;
class ReportPageStore;
class ReportPreview;
struct ReportPageFormat;
struct ReportSaveFormat;

// The report component of a form: runs one stored report for the output
// commands. Owned by its form (QObject child); GUI thread only.
//
// Each command raises BeforeGetQueryParams exactly once, just before the
// report's queries run, with the report's declared parameters (defaults
// filled) and `value` True. A handler may set any parameter; setting `value`
// False ends the command quietly, with nothing output and no after-event. An
// exception from the handler stops the command and reaches the caller. Then:
//
//   Print()      asks where to print (the print dialog; with no printer
//                configured, a PDF file), runs the queries, prints, and raises
//                QRPAfterPrint. A cancelled choice of destination ends the
//                command before the event.
//   Preview()    runs the queries, shows page 1 in a modal ReportPreview as
//                soon as it is laid out (the rest follows while it is open),
//                and raises QRPAfterPreview when the preview has been closed.
//                Printing from inside the preview raises nothing more, nor
//                does its "Exportar": it asks for a file and a format (those
//                of SaveAs) and writes the same file SaveAs would, from the
//                preview's parameters (no new BeforeGetQueryParams) and its
//                pages when they are all laid out, else from its queries
//                run again; a stopped export writes no file; a written one
//                is told in a bar of the preview (ReportSavedNotice).
//   SaveAs(file) writes the report to `file`, the format by extension (.pdf,
//                .xlsx and .csv with the detail rows, .txt continuous or in
//                pages, see SetTextPages), and raises
//                QRPAfterPrint.
//                An unknown extension or a file that cannot be written ends
//                the command before the event.
//
// Outputs are streamed: rows are read from the query as they are laid out or
// written, so memory does not grow with the rows (paged outputs keep their
// laid-out pages in a temporary file, see ReportPageStore). Files, also the
// PDF of a print without printer, are written to a temporary file and put in
// place only when complete.
//
// Long runs: RunControl() steps through "Lendo os dados do relatório",
// "Montando as páginas" and "Gerando o arquivo" while a command works, calls
// its progress callback, and stops the command when cancelled: the command
// throws ReportCancelled, writes no file and raises no after-event. Each
// command clears an earlier cancellation when it starts.
//   Edit()       opens the designer on the report. The designer raises no
//                event of its own; each of its previews is a Preview command
//                (BeforeGetQueryParams, then QRPAfterPreview when closed), run
//                through DesignerPreviewRun when it is set. Its live preview
//                raises BeforeGetQueryParams (through DesignerDataRun) as the
//                designer opens, when BeforeGetQueryParams is set and the
//                report declares parameters, and again at each "Atualizar";
//                QRPAfterPreview ends each such run (at the next "Atualizar",
//                or when the designer has closed). Closing the designer while
//                its preview is being built or its live preview's parameters
//                are asked for stops that run (RunControl, and
//                designerPreviewStopRequested for what runs before the
//                report) and closes the designer once it has ended.
//
// Failures of the report itself (malformed definition, failing query, a file
// that cannot be written) are ReportError.
class KRDREPORTS_EXPORT TReportDesignerDialog : public QObject
{
    Q_OBJECT
public:
    explicit TReportDesignerDialog(QObject *owner = nullptr);
    ~TReportDesignerDialog() override;

    // The connection reports are read from, saved to and run on.
    QSqlDatabase Database() const { return m_db; }
    void SetDatabase(const QSqlDatabase &db) { m_db = db; }
    // Parent of the dialogs the commands open (not owned).
    QWidget *DialogParent() const { return m_dialogParent; }
    void SetDialogParent(QWidget *parent) { m_dialogParent = parent; }

    // Who edits the reports: recorded with each version the designer saves.
    QString OperatorCode() const { return m_operatorCode; }
    void SetOperatorCode(const QString &code) { m_operatorCode = code; }

    // The report the commands run. A report without a name is a new one
    // (the designer asks for the name when it is saved).
    QString ReportCode() const { return m_code; }
    QString ReportName() const { return m_name; }
    const ReportDefinition &Report() const { return m_def; }
    bool HasReport() const { return m_hasReport; }
    void SetReport(const QString &code, const QString &name, const ReportDefinition &def);
    // The newest stored version of `name`; throws ReportError when none.
    void LoadReport(const QString &code, const QString &name);

    std::function<void(TParams &params, bool &value)> BeforeGetQueryParams;
    std::function<void(QObject *sender)> QRPAfterPrint;
    std::function<void(QObject *sender)> QRPAfterPreview;
    // Runs each preview the designer asks for: `preview` is the whole
    // command. The form makes it a work of its own (input guard, progress box
    // over the designer, stop); without it the preview runs as it comes.
    std::function<void(const std::function<void()> &preview)> DesignerPreviewRun;
    // Runs each request of the designer's live preview for its parameters
    // (BeforeGetQueryParams): as DesignerPreviewRun, except that what the
    // request made for the report stays until that run ends (QRPAfterPreview).
    std::function<void(const std::function<void()> &request)> DesignerDataRun;
    // Runs each export an open preview asks for ("Exportar"): `write` writes
    // the file under `control`, a control of its own, so that stopping the
    // export leaves the preview as it is. The form makes it a work of its own
    // (progress box over the preview, Esc stops it); without it the export
    // runs as it comes.
    std::function<void(ReportRunControl &control, const std::function<void()> &write)>
        PreviewExportRun;

    void Print();
    void Preview();
    void SaveAs(const QString &fileName);
    // True when the designer saved the report; Report() and ReportName() then
    // hold what was saved.
    bool Edit();

    // The file extensions SaveAs writes, in lower case without the dot.
    static QStringList SaveFormats();

    // The form of the CSV files SaveAs writes (default: ";" and decimal comma).
    void SetCsvDialect(const CsvRowWriter::Dialect &dialect) { m_csvDialect = dialect; }
    // The text files SaveAs writes: one continuous page (default), or the
    // report's pages with their headings and footers, a form feed between.
    void SetTextPages(bool paged) { m_textPages = paged; }
    // The XLSX files SaveAs writes: with a sheet of the report's totals or not (default).
    void SetXlsxTotals(bool totals) { m_xlsxTotals = totals; }

    // What DATE and TIME show (default: the moment of each command).
    void SetNow(const QDateTime &now) { m_now = now; }
    // The parameters as the last BeforeGetQueryParams left them.
    const TParams &LastParams() const { return m_lastParams; }
    // Pages of the last paged output (print, PDF; for a preview, the pages it
    // had laid out when it was closed).
    int LastPageCount() const { return m_lastPageCount; }
    // The designer while Edit() runs; null otherwise.
    ReportDesigner *ActiveDesigner() const;
    // Progress and cancellation of the commands (see ReportRunControl).
    ReportRunControl &RunControl() { return m_control; }

signals:
    // The designer was closed while its preview was being built: the report
    // is stopped; the caller stops what it does for the preview.
    void designerPreviewStopRequested();

private:
    struct Run;

    void requireReport() const;
    bool openRun(const ReportDefinition &def, Run &run);
    void layOut(Run &run, ReportPageStore &pages, ReportPageFormat &format, const QDateTime &madeAt,
        ReportRunControl &control);
    void writeRun(Run &run, QSaveFile &file, const ReportSaveFormat &format,
        const QDateTime &madeAt, ReportRunControl &control, const ReportPreview *laidOut);
    void printPages(
        const ReportPageFormat &format, const ReportPageStore &pages, QPrinter &printer);
    void previewDefinition(const ReportDefinition &def);
    void printFromPreview(ReportPreview &preview);
    void exportFromPreview(ReportPreview &preview, const Run &shown, const QDateTime &shownAt);
    bool chooseExportFile(QWidget &parent, QString &fileName, ReportSaveFormat &format);
    // The print dialog (the page range limited to `pageCount` pages when known).
    bool choosePrintDestination(QPrinter &printer, int pageCount = 0);
    QDateTime now() const;
    void commit(QSaveFile &file) const;

    QSqlDatabase m_db;
    QPointer<QWidget> m_dialogParent;
    QString m_code;
    QString m_name;
    QString m_operatorCode;
    ReportDefinition m_def;
    bool m_hasReport = false;
    QDateTime m_now;
    CsvRowWriter::Dialect m_csvDialect;
    bool m_textPages = false;
    bool m_xlsxTotals = false;
    TParams m_lastParams;
    int m_lastPageCount = 0;
    QPointer<ReportDesigner> m_designer;
    ReportRunControl m_control;
    ReportRunControl m_exportControl; // of an export from an open preview
    QString m_exportFilter; // the file type last chosen for an export
};
