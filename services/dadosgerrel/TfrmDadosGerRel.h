#pragma once

#include "services/dadosgerrel/dadosgerrel_export.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TBevel;
class TButtonFlat;
class TMessages;
class TNetConnection;
class TPanel;
class ReportRunControl;
class TReportDesignerDialog;
class TSaveDialog;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// The base report-request form: the choice of a stored report of the form's
// report code and the output commands that run it (print, preview, save as,
// report edit), cancel and help. A screen derives from it, adds its filters,
// and replaces the virtual handlers below, calling the base handler.
//
// Creation is two-phase through create<F>(): construct, then FormCreate, so a
// derived FormCreate runs during creation for any caller; then the form is
// placed as an MDI child of the host's main window (a top-level window when
// there is none) and shown.
//
// Handlers run inside the library's guard when Qt calls them:
//   FormActivate   each time the form becomes the active MDI child (or, as a
//                  top-level window, the active window). The base handler fills
//                  cbbReportNames at its first run.
//   FormCloseQuery each time the form is asked to close; CanClose false or an
//                  exception keeps it open.
//   FormClose      then; the base handler sets caFree, which ends the form's
//                  life (deleteLater of its MDI child window or of itself).
//                  caHide hides it, caMinimize minimizes it, caNone keeps it.
//   sbt...Click    the command buttons, their popup menus and their keys:
//                  Ctrl+P print, Ctrl+Shift+P or F8 preview, Ctrl+S save as,
//                  Ctrl+E report edit (Ctrl+Shift+E a new report), Esc cancel,
//                  F1 help. A key runs its handler only while the button is
//                  enabled, with the button as sender.
//
// Each command runs as a FormWork from its start to its end (validation,
// plan, report, output, removal of the plan): meanwhile the user's input
// cannot reach the form, a second command is refused without a message, and
// a request to close (sbtCancel, Ctrl+F4, the window's close, the host's exit)
// asks the work to stop and closes the form once it has ended. The close
// query and close handlers run as a FormWork too. An export from the open
// preview of a command ("Exportar") is a work of its own inside it: Esc and
// the progress box's "Cancelar" stop the export and leave the preview open.
//
// User errors of the base handlers are MensErro with the texts of msgMensagens.
// Components are children of the form, named as their members.
class DADOSGERREL_EXPORT TfrmDadosGerRel : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmDadosGerRel(QWidget *owner = nullptr);
    ~TfrmDadosGerRel() override;

    // Constructs an F, runs its FormCreate, then places and shows it (see
    // Show()). `mdiParentOrOwner` is the QMdiArea or main window to place it
    // in; null means the session's main form. An exception from FormCreate
    // reaches the caller and no form remains.
    template <class F> static F *create(QWidget *mdiParentOrOwner = nullptr)
    {
        static_assert(std::is_base_of_v<TfrmDadosGerRel, F>, "create<F>() makes report forms");
        std::unique_ptr<F> form(new F(nullptr));
        form->FormCreate(form.get());
        static_cast<TfrmDadosGerRel *>(form.get())->placeAndShow(mdiParentOrOwner);
        return form.release();
    }

    // Shows the form and brings it to the front (activating it).
    void Show();
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    // The MDI child window holding the form; null for a top-level form.
    QMdiSubWindow *MdiChild() const;

    // The report code whose stored reports the form offers: the caption of
    // lblCodRel. Setting it changes the caption and refills cbbReportNames.
    QString ReportCode() const;
    void SetReportCode(const QString &code);
    QString HelpFile() const { return m_helpFile; }
    void SetHelpFile(const QString &file) { m_helpFile = file; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }
    // The connection reports are read from and run on; by default the session's.
    QSqlDatabase Database() const;
    void SetDatabase(const QSqlDatabase &db) { m_db = db; }

    // Refills cbbReportNames with the stored reports of ReportCode(), keeping
    // the chosen name when it is still there (else the first one).
    void RefreshReportNames();

    // Handlers a derived form replaces (calling the base handler).
    virtual void FormCreate(QObject *Sender);
    virtual void FormActivate(QObject *Sender);
    virtual void FormClose(QObject *Sender, TCloseAction &Action);
    virtual void FormCloseQuery(QObject *Sender, bool &CanClose);
    virtual void sbtPrintClick(QObject *Sender);
    virtual void sbtPreviewClick(QObject *Sender);
    virtual void sbtSalvarComoClick(QObject *Sender);
    virtual void sbtReportEditClick(QObject *Sender);
    virtual void sbtCancelClick(QObject *Sender);
    virtual void sbtHelpClick(QObject *Sender);
    // The save-as command with the file already chosen (a run without a
    // screen): the chosen report written to `fileName`, the format by its
    // extension. A derived form puts its checks in front, as for the others.
    virtual void SaveReportTo(const QString &fileName);
    // SaveReportTo's text files: in pages with their headings and form
    // feeds instead of one continuous page.
    void SetSaveTextPages(bool paged) { m_saveTextPages = paged; }
    // A preview that the report designer of sbtReportEditClick asks for: a
    // work of its own inside the edit (Esc and the box's "Cancelar" stop the
    // preview, not the edit), with the progress box over the designer. A
    // derived form puts around it the removal of what the preview left.
    virtual void DesignerPreview(const std::function<void()> &preview);
    // The parameters of the designer's live preview (asked for as it opens
    // and at "Atualizar"): a work of its own inside the edit, as a preview.
    // What the request made for the report stays until the designer ends
    // that run (QRPAfterPreview) or closes.
    virtual void DesignerPreviewData(const std::function<void()> &request);

    // Components
    QLabel *lblCodTela = nullptr;
    TPanel *panMenu = nullptr;
    QLabel *lblCodRel = nullptr;
    TPanel *panBotoes = nullptr;
    TButtonFlat *sbtPrint = nullptr;
    TButtonFlat *sbtPreview = nullptr;
    TButtonFlat *sbtSalvarComo = nullptr;
    TButtonFlat *sbtReportEdit = nullptr;
    TButtonFlat *sbtCancel = nullptr;
    TPanel *panHelp = nullptr;
    TButtonFlat *sbtHelp = nullptr;
    QGroupBox *grbDadosRel = nullptr;
    TPanel *panRelat = nullptr;
    QLabel *lblRelat = nullptr;
    QComboBox *cbbReportNames = nullptr;
    TBevel *bvlSeparator = nullptr;
    TMessages *msgPadrao = nullptr;
    TMessages *msgMensagens = nullptr;
    TReportDesignerDialog *rpddPadrao = nullptr;
    TSaveDialog *svdSaveReport = nullptr;
    QMenu *ppmEditReport = nullptr;
    QAction *actEditReport = nullptr; // in ppmEditReport: edit the chosen report
    QAction *actNewReport = nullptr; // in ppmEditReport: design a new report
    QMenu *ppmSalvarRelatorio = nullptr;
    QAction *actSalvarPdf = nullptr; // in ppmSalvarRelatorio: save as, PDF chosen
    QAction *actSalvarXlsx = nullptr; // ... XLSX spreadsheet
    QAction *actSalvarCsv = nullptr; // ... CSV
    QAction *actSalvarTexto = nullptr; // ... plain text
    TNetConnection *netQRDesign = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildComponents();
    void buildLayout();
    void connectHandlers();
    void addKey(
        const QKeySequence &keys, TButtonFlat *button, void (TfrmDadosGerRel::*handler)(QObject *));
    void runCommand(void (TfrmDadosGerRel::*handler)(QObject *), QObject *sender);
    void placeAndShow(QWidget *mdiParentOrOwner);
    QMdiArea *mdiAreaFor(QWidget *mdiParentOrOwner) const;
    void activated();
    void focusFirstControlWhenNone();
    void keepButtonsRight();
    void prepareChosenReport();
    void runReport(const std::function<void()> &command);
    void runReport(ReportRunControl &control, const std::function<void()> &command);
    void previewExport(ReportRunControl &control, const std::function<void()> &write);
    void useSessionCodePictures();
    QString message(const char *key) const;
    QWidget *frame() const;

    QPointer<QMdiSubWindow> m_mdiChild;
    QSqlDatabase m_db;
    QString m_helpFile;
    int m_helpContext = 0;
    bool m_saveTextPages = false;
    bool m_reportListFilled = false;
    bool m_isActiveChild = false;
    bool m_activating = false;
    bool m_closing = false;
    bool m_closeDeferred = false;
};
