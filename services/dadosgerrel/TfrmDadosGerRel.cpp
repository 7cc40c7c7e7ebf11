#include "services/dadosgerrel/TfrmDadosGerRel.h"

#include "platform/help/HelpError.h"
#include "platform/help/HelpViewer.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportSaveFormat.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "platform/rpc/RpcClient.h"
#include "platform/widgets/ScreenFonts.h"
#include "platform/widgets/TBevel.h"
#include "platform/widgets/TPanel.h"
#include "services/dadosgerrel/ReportFormGlyphs.h"
#include "services/dadosgerrel/TSaveDialog.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TMessages.h"
#include "services/vrx/TNetConnection.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QShortcut>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcReportForm, "krd.dadosgerrel")

// The base form's own messages, kept in msgMensagens.
const QStringList baseMessages {
    QStringLiteral("SEM_RELATORIO|Não há relatório cadastrado para o código %1."),
    QStringLiteral("ESCOLHA_RELATORIO|Escolha um relatório na lista \"Relatório\"."),
    QStringLiteral("SEM_CODIGO|Esta tela não tem código de relatório."),
    QStringLiteral("SEM_AJUDA|Esta tela não tem tópico de ajuda."),
    QStringLiteral("NOVO_RELATORIO|Novo relatório"),
    QStringLiteral("SALVAR_COMO|Salvar relatório como"),
};

// Names an object and returns it in its own type, so that creating, naming and assigning fit in
// one statement.
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The first control of `form`'s tab order that takes the keyboard focus, by
// the rule the Tab key follows.
QWidget *firstTabControl(QWidget *form)
{
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // form, and controls outside the form are passed over.
    for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        // isVisibleTo(form) ignores whether the form itself is on screen yet, so a control can be
        // found before the form is shown.
        if (form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(form))
            return w;
    }
    return nullptr;
}

bool canTakeFocus(const QWidget *widget)
{
    // isVisible() is also false when a parent is hidden, so a control on a hidden form does not
    // qualify.
    return widget && widget->isEnabled() && widget->isVisible();
}

// A popup of a control (a calendar, a drop-down list, a completer, a menu)
// belongs to its control's window, so Esc pressed on it would reach the
// form's Esc shortcut ("Cancelar") before the popup sees it. Whether the key
// comes from a widget inside a popup opened over `form`.
bool isEscapeOnPopupOf(const QWidget *form, QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride
        || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window()->windowType() != Qt::Popup)
        return false;
    for (const QWidget *owner = widget; owner; owner = owner->parentWidget()) {
        if (owner == form)
            return true;
    }
    return false;
}

// The open popup gets Esc as its own key press; the shortcut is off while
// the key is sent, which would reach it again. False with no popup open.
bool passEscapeToPopup(QShortcut *escape)
{
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup)
        return false;
    escape->setEnabled(false);
    const auto enable = qScopeGuard([escape] { escape->setEnabled(true); });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &release);
    if (QApplication::activePopupWidget() == popup)
        popup->close();
    return true;
}

} // namespace

// The components must exist before buildLayout() places them and connectHandlers() wires them,
// which fixes the order of the three calls.
TfrmDadosGerRel::TfrmDadosGerRel(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("frmDadosGerRel"));
    substituteScreenFonts();
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(499, 307);
    buildComponents();
    buildLayout();
    connectHandlers();
}

TfrmDadosGerRel::~TfrmDadosGerRel() = default;

void TfrmDadosGerRel::buildComponents()
{
    lblCodTela = named(new QLabel(this), "lblCodTela");
    panMenu = named(new TPanel(this), "panMenu");
    lblCodRel = named(new QLabel(panMenu), "lblCodRel");
    panHelp = named(new TPanel(panMenu), "panHelp");
    sbtHelp = named(new TButtonFlat(panHelp), "sbtHelp");
    panBotoes = named(new TPanel(panMenu), "panBotoes");
    sbtPrint = named(new TButtonFlat(panBotoes), "sbtPrint");
    sbtPreview = named(new TButtonFlat(panBotoes), "sbtPreview");
    sbtSalvarComo = named(new TButtonFlat(panBotoes), "sbtSalvarComo");
    sbtReportEdit = named(new TButtonFlat(panBotoes), "sbtReportEdit");
    sbtCancel = named(new TButtonFlat(panBotoes), "sbtCancel");
    grbDadosRel = named(new QGroupBox(this), "grbDadosRel");
    panRelat = named(new TPanel(grbDadosRel), "panRelat");
    lblRelat = named(new QLabel(tr("Relatório"), panRelat), "lblRelat");
    cbbReportNames = named(new QComboBox(panRelat), "cbbReportNames");
    bvlSeparator = named(new TBevel(grbDadosRel), "bvlSeparator");

    msgPadrao = named(new TMessages(this), "msgPadrao");
    msgMensagens = named(new TMessages(this), "msgMensagens");
    msgMensagens->SetLines(baseMessages);
    rpddPadrao = named(new TReportDesignerDialog(this), "rpddPadrao");
    rpddPadrao->DesignerPreviewRun
        = [this](const std::function<void()> &preview) { DesignerPreview(preview); };
    rpddPadrao->DesignerDataRun
        = [this](const std::function<void()> &request) { DesignerPreviewData(request); };
    rpddPadrao->PreviewExportRun
        = [this](ReportRunControl &control, const std::function<void()> &write) {
              previewExport(control, write);
          };
    connect(rpddPadrao, &TReportDesignerDialog::designerPreviewStopRequested, this,
        [] { FormWork::RequestCancel(FormWork::Cancel::User); });
    svdSaveReport = named(new TSaveDialog(this), "svdSaveReport");
    svdSaveReport->SetTitle(message("SALVAR_COMO"));
    svdSaveReport->SetFilter(ReportSaveFormat::filters());
    netQRDesign = named(new TNetConnection(this), "netQRDesign");

    ppmEditReport = named(new QMenu(this), "ppmEditReport");
    actEditReport
        = named(ppmEditReport->addAction(tr("&Editar relatório\tCtrl+E")), "actEditReport");
    actNewReport
        = named(ppmEditReport->addAction(tr("&Novo relatório\tCtrl+Shift+E")), "actNewReport");
    ppmSalvarRelatorio = named(new QMenu(this), "ppmSalvarRelatorio");
    actSalvarPdf = named(ppmSalvarRelatorio->addAction(tr("Salvar como &PDF...")), "actSalvarPdf");
    actSalvarXlsx = named(
        ppmSalvarRelatorio->addAction(tr("Salvar como planilha &XLSX...")), "actSalvarXlsx");
    actSalvarCsv = named(
        ppmSalvarRelatorio->addAction(tr("Salvar como &CSV (planilha)...")), "actSalvarCsv");
    actSalvarTexto
        = named(ppmSalvarRelatorio->addAction(tr("Salvar como &texto...")), "actSalvarTexto");
}

void TfrmDadosGerRel::buildLayout()
{
    // The bar and the group box fill the fixed form: 27 + 280 = 307 high.
    panMenu->setGeometry(0, 0, 499, 27);
    lblCodTela->setGeometry(6, 7, 50, 13);
    lblCodTela->raise(); // a form label that shows over the command bar
    lblCodRel->setGeometry(62, 7, 38, 13);
    panHelp->setGeometry(206, 0, 28, 27);
    panHelp->SetBevelOuter(TPanel::Bevel::None);
    sbtHelp->setGeometry(2, 1, 25, 25);
    // 238 + 261 = 499, so the panel starts out flush with the bar's right edge, the position
    // keepButtonsRight() restores after a resize.
    panBotoes->setGeometry(238, 0, 261, 27);
    panBotoes->SetBevelOuter(TPanel::Bevel::None);
    sbtPrint->setGeometry(1, 1, 44, 25);
    sbtPreview->setGeometry(45, 1, 44, 25);
    sbtSalvarComo->setGeometry(89, 1, 44, 25);
    sbtReportEdit->setGeometry(133, 1, 44, 25);
    sbtCancel->setGeometry(179, 1, 80, 25);
    // Resizes of both panels are watched, because a change in either width moves the place where
    // the buttons belong.
    panMenu->installEventFilter(this);
    panBotoes->installEventFilter(this);

    grbDadosRel->setGeometry(0, 27, 499, 280);
    panRelat->setGeometry(2, 15, 495, 22);
    panRelat->SetBevelOuter(TPanel::Bevel::None);
    lblRelat->setGeometry(6, 4, 57, 13);
    cbbReportNames->setGeometry(66, 0, 427, 21);
    cbbReportNames->setEditable(false);
    lblRelat->setBuddy(cbbReportNames);
    bvlSeparator->setGeometry(2, 37, 495, 4);
    bvlSeparator->setShape(TBevel::Shape::TopLine);
    setTabOrder(panMenu, grbDadosRel);

    const struct
    {
        TButtonFlat *button;
        QPixmap glyph;
        QString hint;
    } buttons[] = {
        { sbtPrint, ReportFormGlyphs::print(), tr("Imprimir (Ctrl+P)") },
        { sbtPreview, ReportFormGlyphs::preview(), tr("Visualizar (F8)") },
        { sbtSalvarComo, ReportFormGlyphs::saveAs(),
            tr("Salvar como (Ctrl+S); botão direito: escolher o formato") },
        { sbtReportEdit, ReportFormGlyphs::editReport(),
            tr("Editar relatório (Ctrl+E); botão direito: novo relatório") },
        { sbtCancel, ReportFormGlyphs::cancel(), tr("Fechar a tela (Esc)") },
        { sbtHelp, ReportFormGlyphs::help(), tr("Ajuda (F1)") },
    };
    for (const auto &entry : buttons) {
        entry.button->SetGlyph(entry.glyph);
        entry.button->SetHint(entry.hint);
    }
    sbtCancel->setText(tr("Cancelar"));
    sbtCancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click on it during a work asks the form to close once the work stopped.
    FormWork::TakesInputWhileWorking(sbtCancel);
}

void TfrmDadosGerRel::connectHandlers()
{
    const auto command = [this](void (TfrmDadosGerRel::*handler)(QObject *)) {
        return [this, handler](QObject *sender) { runCommand(handler, sender); };
    };
    sbtPrint->OnClick = command(&TfrmDadosGerRel::sbtPrintClick);
    sbtPreview->OnClick = command(&TfrmDadosGerRel::sbtPreviewClick);
    sbtSalvarComo->OnClick = command(&TfrmDadosGerRel::sbtSalvarComoClick);
    sbtReportEdit->OnClick = command(&TfrmDadosGerRel::sbtReportEditClick);
    sbtCancel->OnClick = command(&TfrmDadosGerRel::sbtCancelClick);
    sbtHelp->OnClick = command(&TfrmDadosGerRel::sbtHelpClick);

    for (QAction *action : { actEditReport, actNewReport })
        connect(action, &QAction::triggered, this,
            [this, action] { runCommand(&TfrmDadosGerRel::sbtReportEditClick, action); });
    for (QAction *action : { actSalvarPdf, actSalvarXlsx, actSalvarCsv, actSalvarTexto })
        connect(action, &QAction::triggered, this,
            [this, action] { runCommand(&TfrmDadosGerRel::sbtSalvarComoClick, action); });
    const auto popupOn = [this](TButtonFlat *button, QMenu *menu) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, menu,
            [button, menu](const QPoint &at) { menu->popup(button->mapToGlobal(at)); });
    };
    popupOn(sbtReportEdit, ppmEditReport);
    popupOn(sbtSalvarComo, ppmSalvarRelatorio);

    addKey(QKeySequence(Qt::CTRL | Qt::Key_P), sbtPrint, &TfrmDadosGerRel::sbtPrintClick);
    addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), sbtPreview,
        &TfrmDadosGerRel::sbtPreviewClick);
    addKey(QKeySequence(Qt::Key_F8), sbtPreview, &TfrmDadosGerRel::sbtPreviewClick);
    addKey(QKeySequence(Qt::CTRL | Qt::Key_S), sbtSalvarComo, &TfrmDadosGerRel::sbtSalvarComoClick);
    addKey(QKeySequence(Qt::CTRL | Qt::Key_E), sbtReportEdit, &TfrmDadosGerRel::sbtReportEditClick);
    // Esc closes what is on top: on a popup over the form it is the popup's
    // (eventFilter), and one that leaves the focus in its control (a
    // completer) gets it from the shortcut; else it is "Cancelar".
    qApp->installEventFilter(this);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this, escape] {
        if (!passEscapeToPopup(escape) && sbtCancel->isEnabled())
            runCommand(&TfrmDadosGerRel::sbtCancelClick, sbtCancel);
    });
    addKey(QKeySequence(Qt::Key_F1), sbtHelp, &TfrmDadosGerRel::sbtHelpClick);
    auto *newReport = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this);
    newReport->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newReport, &QShortcut::activated, this, [this] {
        if (sbtReportEdit->isEnabled())
            runCommand(&TfrmDadosGerRel::sbtReportEditClick, actNewReport);
    });
}

// Gives a button's command a key. The key works while the focus is in the form or one of its
// children, so forms open side by side in one window do not compete for it, and a disabled button
// refuses its key as well.
void TfrmDadosGerRel::addKey(
    const QKeySequence &keys, TButtonFlat *button, void (TfrmDadosGerRel::*handler)(QObject *))
{
    auto *shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, button, handler] {
        if (button->isEnabled())
            runCommand(handler, button);
    });
}

// Every command runs as a FormWork from its start to its end, and one that
// arrives while a work runs is refused without a message. "Cancelar" is the
// exception: it asks the form to close, and a close is deferred instead
// (closeEvent).
void TfrmDadosGerRel::runCommand(void (TfrmDadosGerRel::*handler)(QObject *), QObject *sender)
{
    if (handler == &TfrmDadosGerRel::sbtCancelClick) {
        vrx::guard([&] { (this->*handler)(sender); });
        return;
    }
    // runReport() processes events in the middle of a command, so without this test a key or click
    // that got through could start a second command inside the first.
    if (FormWork::Running())
        return;
    // Declared outside the guard, so the work still runs while the guard deals with a failing
    // handler.
    const FormWork work;
    vrx::guard([&] { (this->*handler)(sender); });
}

QString TfrmDadosGerRel::message(const char *key) const
{
    return msgMensagens->Msg(QString::fromLatin1(key));
}

// The command bar keeps panBotoes against its right edge whatever width the
// screen gives it.
bool TfrmDadosGerRel::eventFilter(QObject *watched, QEvent *event)
{
    if (isEscapeOnPopupOf(this, watched, event)) {
        event->accept(); // the popup takes the key as its own: no shortcut runs
        return false;
    }
    if ((watched == panMenu || watched == panBotoes) && event->type() == QEvent::Resize)
        keepButtonsRight();
    return QWidget::eventFilter(watched, event);
}

void TfrmDadosGerRel::keepButtonsRight()
{
    // With a bar 600 wide the 261 wide panel goes to 600 - 261 = 339; its vertical position stays.
    panBotoes->move(panMenu->width() - panBotoes->width(), panBotoes->y());
}

QMdiSubWindow *TfrmDadosGerRel::MdiChild() const
{
    return m_mdiChild;
}

// The window that is shown, minimized, hidden or closed on the form's behalf: the MDI child when
// there is one, else the form itself. The cast is needed because const methods use it too, while
// its other callers change the window.
QWidget *TfrmDadosGerRel::frame() const
{
    return m_mdiChild ? static_cast<QWidget *>(m_mdiChild.data())
                      : const_cast<TfrmDadosGerRel *>(this);
}

// Finds the MDI area for the form: the given widget itself, or the central widget of the given
// main window. Null stands for the session's main form, and a null result means that the form
// becomes a top-level window.
QMdiArea *TfrmDadosGerRel::mdiAreaFor(QWidget *mdiParentOrOwner) const
{
    QWidget *host = mdiParentOrOwner;
    if (!host) {
        try {
            host = SessionServices::current().mainForm();
        } catch (const std::logic_error &) {
            host = nullptr; // no session: a top-level form
        }
    }
    // qobject_cast accepts null, so a missing host falls through both tests to the final return.
    if (auto *area = qobject_cast<QMdiArea *>(host))
        return area;
    if (auto *main = qobject_cast<QMainWindow *>(host))
        return qobject_cast<QMdiArea *>(main->centralWidget());
    return nullptr;
}

void TfrmDadosGerRel::placeAndShow(QWidget *mdiParentOrOwner)
{
    if (QMdiArea *area = mdiAreaFor(mdiParentOrOwner)) {
        // addSubWindow() wraps the form in a new subwindow and makes it that window's child, so
        // deleting the subwindow deletes the form too.
        m_mdiChild = area->addSubWindow(this);
        m_mdiChild->setObjectName(objectName() + QStringLiteral("Window"));
        // Connected before Show() activates the child, so that the first activation is seen as
        // well.
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
            // Only a change of the active child counts: the host's own
            // activation going and coming (a message box) does not.
            if (!window)
                return;
            const bool isThis = window == m_mdiChild;
            // The signal can name a child that is already active; only the step from inactive to
            // active runs activated(). When another child is named, the flag falls back to false
            // and the next return counts again.
            const bool becameActive = isThis && !m_isActiveChild;
            m_isActiveChild = isThis;
            if (becameActive)
                activated();
        });
    }
    Show();
}

void TfrmDadosGerRel::Show()
{
    // The form and its subwindow are hidden and shown separately, so both need the call.
    QWidget::show();
    if (m_mdiChild) {
        m_mdiChild->show();
        m_mdiChild->raise();
        if (QMdiArea *area = m_mdiChild->mdiArea())
            area->setActiveSubWindow(m_mdiChild);
    } else {
        raise();
        activateWindow();
    }
}

TWindowState TfrmDadosGerRel::WindowState() const
{
    // A window minimized from the maximized state can carry both flags; testing the minimized one
    // first reports what is on the screen.
    const Qt::WindowStates state = frame()->windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TfrmDadosGerRel::SetWindowState(TWindowState state)
{
    switch (state) {
    case wsNormal:
        frame()->showNormal();
        break;
    case wsMinimized:
        frame()->showMinimized();
        break;
    case wsMaximized:
        frame()->showMaximized();
        break;
    }
}

void TfrmDadosGerRel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes when the window gains and when it loses activation; isActiveWindow()
    // lets only the gain through. For an MDI child this is not an activation of the form, which
    // comes from subWindowActivated, so only its focus is restored.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    if (!m_mdiChild)
        activated();
    else if (m_mdiChild->mdiArea() && m_mdiChild->mdiArea()->activeSubWindow() == m_mdiChild)
        focusFirstControlWhenNone(); // the host's window became active with this child in front
}

void TfrmDadosGerRel::activated()
{
    if (m_activating || m_closing)
        return; // a modal box of the handler itself gives no new activation
    m_activating = true;
    // Clears the flag on every way out, even by an exception; if it stayed set, the form would
    // take no further activation.
    const auto reset = qScopeGuard([this] { m_activating = false; });
    // The handler runs before the focus step, so a focus it sets inside the form is kept, and
    // controls it enables can be found.
    vrx::guard([this] { FormActivate(this); });
    focusFirstControlWhenNone();
}

// An active form always has a focused control, or its keys (F8, Esc, ...)
// would wait for a click. A control the form had focused before keeps it.
void TfrmDadosGerRel::focusFirstControlWhenNone()
{
    const QWidget *focused = QApplication::focusWidget();
    // isAncestorOf() is false for the form itself, so a focus on the bare form still leads to the
    // search for a control.
    if (focused && isAncestorOf(focused))
        return;
    // QWidget::focusWidget() is the form's own record of the child last given the focus, unlike
    // the application-wide focus asked for above. It can be the form itself, which is no control
    // and is excluded.
    if (QWidget *remembered = focusWidget(); remembered != this && canTakeFocus(remembered)) {
        remembered->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    if (QWidget *first = firstTabControl(this))
        first->setFocus(Qt::ActiveWindowFocusReason);
}

// Decides whether and how the form closes: first the states that forbid it now, then
// FormCloseQuery, then FormClose. A guard that returns false in either handler keeps the form
// open. The event is ignored even for hiding and minimizing, because an accepted close would make
// an MDI subwindow let go of the form; only caFree accepts it.
void TfrmDadosGerRel::closeEvent(QCloseEvent *event)
{
    // caFree has already queued the deletion, so a further close is accepted without asking the
    // handlers a second time.
    if (m_closing) {
        event->accept();
        return;
    }
    // A close that arrives while a work runs would free the form under it:
    // the work is asked to stop, and the form closes once it has ended.
    if (FormWork::Running()) {
        event->ignore();
        FormWork::RequestCancel(FormWork::Cancel::Closing);
        // Several closes during one work register a single callback, so the form is not closed
        // repeatedly when the work ends.
        if (!m_closeDeferred) {
            m_closeDeferred = true;
            FormWork::WhenIdle(this, [this] {
                // Reset before close(), because that call comes back into closeEvent() and may
                // have to defer once more if another work has begun.
                m_closeDeferred = false;
                frame()->close();
            });
        }
        return;
    }
    // A remote call made outside any work (not through a form's connection)
    // keeps the form open until it returned; the user closes it again then.
    if (rpc::Client::isCallWaiting()) {
        event->ignore();
        return;
    }
    // Commands are refused while the close handlers run, since runCommand() starts nothing during
    // a work.
    const FormWork closing;
    bool canClose = true;
    if (!vrx::guard([&] { FormCloseQuery(this, canClose); }) || !canClose) {
        event->ignore();
        return;
    }
    // This is the proposal FormClose receives and may change: minimize for an MDI child, hide for
    // a top-level form. The base FormClose replaces it with caFree.
    TCloseAction action = m_mdiChild ? caMinimize : caHide;
    if (!vrx::guard([&] { FormClose(this, action); })) {
        event->ignore();
        return;
    }
    switch (action) {
    case caNone:
        event->ignore();
        break;
    case caHide:
        event->ignore();
        frame()->hide();
        break;
    case caMinimize:
        event->ignore();
        frame()->showMinimized();
        break;
    case caFree:
        event->accept();
        // Set before hide(), because hiding can shift the activation, and activated() must do
        // nothing for a form that is going away.
        m_closing = true;
        frame()->hide();
        // The deletion waits for the event loop, because this method, and for an MDI child the
        // subwindow's own close handling, is still running on the objects to be deleted.
        frame()->deleteLater();
        break;
    }
}

// The form's own connection, if valid, comes before the session's. Without either the result is an
// invalid QSqlDatabase and not an exception, which RefreshReportNames() tests for.
QSqlDatabase TfrmDadosGerRel::Database() const
{
    if (m_db.isValid())
        return m_db;
    try {
        return SessionServices::current().database();
    } catch (const std::logic_error &) {
        return QSqlDatabase();
    }
}

// The label's text is where the code is kept. It is trimmed on reading, so a label with only
// blanks counts as having no code.
QString TfrmDadosGerRel::ReportCode() const
{
    return lblCodRel->text().trimmed();
}

void TfrmDadosGerRel::SetReportCode(const QString &code)
{
    lblCodRel->setText(code);
    RefreshReportNames();
}

// Fills the list with the reports stored for the code and keeps the chosen one by name, since its
// position may have changed. An empty code just empties the list.
void TfrmDadosGerRel::RefreshReportNames()
{
    const QString chosen = cbbReportNames->currentText();
    QStringList names;
    const QSqlDatabase db = Database();
    // Without an open database m_reportListFilled is not set here, so if the list has not been
    // read yet the next activation tries again.
    if (!ReportCode().isEmpty() && (!db.isValid() || !db.isOpen())) {
        qCWarning(lcReportForm) << "no open database: the reports of" << ReportCode()
                                << "are not listed";
    } else if (!ReportCode().isEmpty()) {
        names = ReportStore(db).names(ReportCode());
        m_reportListFilled = true; // listed once: the first activation has nothing left to do
    }
    cbbReportNames->clear();
    cbbReportNames->addItems(names);
    const qsizetype kept = names.indexOf(chosen);
    // If "B" was chosen and the new list is "A", "C", the choice falls to "A" at index 0; an empty
    // list gives -1, no choice.
    cbbReportNames->setCurrentIndex(kept >= 0 ? int(kept) : (names.isEmpty() ? -1 : 0));
}

void TfrmDadosGerRel::FormCreate(QObject *) { }

void TfrmDadosGerRel::FormActivate(QObject *)
{
    // The list is read at the first activation and not at each one. A code set earlier with an
    // open database has filled it already.
    if (!m_reportListFilled)
        RefreshReportNames();
}

// Leaves the flag at the true that closeEvent() preset, so the base form has no objection to
// closing.
void TfrmDadosGerRel::FormCloseQuery(QObject *, bool &) { }

void TfrmDadosGerRel::FormClose(QObject *, TCloseAction &Action)
{
    Action = caFree;
}

// Checks the choice and loads the report into the designer, the step shared by printing,
// previewing, saving and editing. An empty list and a list without a choice have messages of their
// own.
void TfrmDadosGerRel::prepareChosenReport()
{
    if (cbbReportNames->count() == 0)
        MensErro(message("SEM_RELATORIO").arg(ReportCode()), true);
    if (cbbReportNames->currentIndex() < 0)
        MensErro(message("ESCOLHA_RELATORIO"), true);
    // Handed over again for each command, before the report is loaded, so a change of the form's
    // or the session's database since the last one takes effect.
    rpddPadrao->SetDatabase(Database());
    rpddPadrao->SetDialogParent(this);
    rpddPadrao->LoadReport(ReportCode(), cbbReportNames->currentText());
    useSessionCodePictures();
}

// Reports show product and dish codes with the pictures of the screen's masks.
void TfrmDadosGerRel::useSessionCodePictures()
{
    try {
        const SessionServices &session = SessionServices::current();
        ReportValueFormat::setCodePicture(QStringLiteral("product"), session.codePicture(0));
        ReportValueFormat::setCodePicture(QStringLiteral("dish"), session.codePicture(1));
    } catch (const std::logic_error &) {
        // no session: codes are shown as stored
    }
}

// A report run of an output command: the busy box shows the report's stage
// from the moment the report starts reading (the dialogs that come before it
// are not covered), and a request to stop the work (Esc, the box's
// "Cancelar", a close) stops the report at its next step. A stopped report
// writes no file and raises no after-event; the command ends quietly, and
// whoever made data for the report removes it on the way out.
void TfrmDadosGerRel::runReport(const std::function<void()> &command)
{
    runReport(rpddPadrao->RunControl(), command);
}

void TfrmDadosGerRel::runReport(ReportRunControl &control, const std::function<void()> &command)
{
    bool busyShown = false;
    control.setProgressCallback([&control, &busyShown](const ReportProgress &progress) {
        // Outside a work (a batch run) nothing guards the form: no box, no events.
        if (!FormWork::Running())
            return;
        // A stop asked for since the last step (also outside this callback's
        // own pass of the event loop) ends the run before anything shows.
        if (FormWork::Cancelled()) {
            control.cancel();
            return;
        }
        // An open preview is the user's: the box must not wait behind it.
        if (progress.stage == ReportProgress::Stage::Shown) {
            if (std::exchange(busyShown, false))
                DeactiveShowAvi();
            return;
        }
        if (!busyShown) {
            QWidget *mainForm = nullptr;
            try {
                mainForm = SessionServices::current().mainForm();
            } catch (const std::logic_error &) {
                mainForm = nullptr; // no session: the box shows on its own
            }
            ActiveShowAvi(mainForm, 1, tr("Gerando o relatório..."));
            busyShown = true;
        }
        SetShowAviStage(ReportProgress::stageText(progress.stage));
        // The box repaints and its "Cancelar" (and Esc) are heard; the
        // work's gate keeps every other input away from the form.
        QCoreApplication::processEvents();
        if (FormWork::Cancelled())
            control.cancel();
    });
    const auto done = qScopeGuard([&control, &busyShown] {
        control.setProgressCallback(nullptr);
        if (busyShown)
            DeactiveShowAvi();
    });
    try {
        command();
    } catch (const ReportCancelled &) {
        throw EAbort();
    }
}

void TfrmDadosGerRel::DesignerPreview(const std::function<void()> &preview)
{
    // The designer is opened by the edit command, so this work begins inside that command's work.
    // runReport() needs a running work to show its box and to hear a cancel.
    const FormWork work(FormWork::Scope::Own);
    runReport(preview);
}

void TfrmDadosGerRel::DesignerPreviewData(const std::function<void()> &request)
{
    const FormWork work(FormWork::Scope::Own);
    request();
}

// An export from the open preview of a command: a work of its own, so that
// Esc and the box's "Cancelar" (the box covers the preview) stop the export
// and leave the preview open; a close still reaches the command.
void TfrmDadosGerRel::previewExport(ReportRunControl &control, const std::function<void()> &write)
{
    const FormWork work(FormWork::Scope::Own);
    runReport(control, write);
}

void TfrmDadosGerRel::SaveReportTo(const QString &fileName)
{
    prepareChosenReport();
    rpddPadrao->SetCsvDialect(CsvRowWriter::Dialect::brazilian());
    rpddPadrao->SetTextPages(m_saveTextPages);
    rpddPadrao->SetXlsxTotals(false);
    runReport([&] { rpddPadrao->SaveAs(fileName); });
}

void TfrmDadosGerRel::sbtPrintClick(QObject *)
{
    // Kept outside runReport(), so that a missing choice is reported before any busy box can
    // appear.
    prepareChosenReport();
    runReport([this] { rpddPadrao->Print(); });
}

void TfrmDadosGerRel::sbtPreviewClick(QObject *)
{
    prepareChosenReport();
    runReport([this] { rpddPadrao->Preview(); });
}

void TfrmDadosGerRel::sbtSalvarComoClick(QObject *Sender)
{
    prepareChosenReport();
    // The menu names the format; the button offers the one last chosen for this report.
    QSettings settings;
    const QString lastFormat
        = QStringLiteral("saveFormat/%1/%2").arg(ReportCode(), cbbReportNames->currentText());
    if (Sender == actSalvarPdf)
        svdSaveReport->SetFilterIndex(1);
    else if (Sender == actSalvarXlsx)
        svdSaveReport->SetFilterIndex(2);
    else if (Sender == actSalvarCsv)
        svdSaveReport->SetFilterIndex(3);
    else if (Sender == actSalvarTexto)
        svdSaveReport->SetFilterIndex(4);
    else
        svdSaveReport->SetFilterIndex(settings.value(lastFormat, 1).toInt());
    svdSaveReport->SetFileName(cbbReportNames->currentText() + u'.'
        + svdSaveReport->ExtensionOf(svdSaveReport->FilterIndex()));
    if (!svdSaveReport->Execute())
        return;
    settings.setValue(lastFormat, svdSaveReport->FilterIndex());
    const ReportSaveFormat chosen = ReportSaveFormat::all().value(
        svdSaveReport->FilterIndex() - 1, ReportSaveFormat::all().first());
    rpddPadrao->SetCsvDialect(chosen.csvDialect);
    rpddPadrao->SetTextPages(chosen.textPages);
    rpddPadrao->SetXlsxTotals(chosen.xlsxTotals);
    runReport([this] { rpddPadrao->SaveAs(svdSaveReport->FileName()); });
}

void TfrmDadosGerRel::sbtReportEditClick(QObject *Sender)
{
    if (Sender == actNewReport) {
        if (ReportCode().isEmpty())
            MensErro(message("SEM_CODIGO"), true);
        rpddPadrao->SetDatabase(Database());
        rpddPadrao->SetDialogParent(this);
        rpddPadrao->SetReport(
            ReportCode(), QString(), ReportDefinition::blank(message("NOVO_RELATORIO")));
        useSessionCodePictures();
    } else {
        prepareChosenReport();
    }
    try {
        rpddPadrao->SetOperatorCode(SessionServices::current().operador());
    } catch (const std::logic_error &) {
        // no session: versions are saved without an operator
    }
    if (!rpddPadrao->Edit())
        return;
    RefreshReportNames();
    cbbReportNames->setCurrentIndex(cbbReportNames->findText(rpddPadrao->ReportName()));
}

void TfrmDadosGerRel::sbtCancelClick(QObject *)
{
    // Closes the frame and not the form, so an MDI subwindow goes away together with its content;
    // it asks the form's closeEvent() on the way.
    frame()->close();
}

void TfrmDadosGerRel::sbtHelpClick(QObject *)
{
    // A topic needs both a help file and a context number; 0 counts as no topic.
    if (m_helpFile.trimmed().isEmpty() || m_helpContext == 0)
        MensErro(message("SEM_AJUDA"), true);
    try {
        HelpViewer::showTopic(m_helpFile, m_helpContext);
    } catch (const HelpError &error) {
        MensErro(error.message(), true);
    }
}
