#include "host/MainWindow.h"

#include "host/ModuleLoader.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/HandlerGuard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <algorithm>

MainWindow::MainWindow(ModuleLoader &loader, QWidget *parent)
    : QMainWindow(parent)
    , m_loader(loader)
    , m_mdiArea(new QMdiArea(this))
    , m_statusLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // The stretch factor of 1 lets the label take the free width of the status bar.
    statusBar()->addWidget(m_statusLabel, 1);
    createMenus();
    resize(1024, 720);
}

void MainWindow::createMenus()
{
    m_modulesMenu = menuBar()->addMenu(QStringLiteral("&Módulos"));
    m_modulesMenu->setObjectName(QStringLiteral("mnuModulos"));
    m_quitAction = new QAction(QStringLiteral("&Sair"), this);
    // Ctrl+Q itself: some platforms' key schemes have no quit key.
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_modulesMenu->addAction(m_quitAction);

    QMenu *windowMenu = menuBar()->addMenu(QStringLiteral("&Janela"));
    windowMenu->setObjectName(QStringLiteral("mnuJanela"));
    QAction *cascade = windowMenu->addAction(QStringLiteral("&Cascata"));
    QAction *tile = windowMenu->addAction(QStringLiteral("&Lado a lado"));
    QAction *closeAll = windowMenu->addAction(QStringLiteral("&Fechar todas"));
    windowMenu->addSeparator();
    QAction *next = windowMenu->addAction(QStringLiteral("&Próxima"));
    next->setShortcut(QKeySequence::NextChild);
    QAction *previous = windowMenu->addAction(QStringLiteral("&Anterior"));
    previous->setShortcut(QKeySequence::PreviousChild);

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("Aj&uda"));
    helpMenu->setObjectName(QStringLiteral("mnuAjuda"));
    QAction *about = helpMenu->addAction(QStringLiteral("&Sobre..."));

    connect(m_quitAction, &QAction::triggered, this, [this] { vrx::guard([&] { close(); }); });
    connect(cascade, &QAction::triggered, this,
        [this] { vrx::guard([&] { m_mdiArea->cascadeSubWindows(); }); });
    connect(tile, &QAction::triggered, this,
        [this] { vrx::guard([&] { m_mdiArea->tileSubWindows(); }); });
    connect(closeAll, &QAction::triggered, this,
        [this] { vrx::guard([&] { m_mdiArea->closeAllSubWindows(); }); });
    connect(next, &QAction::triggered, this,
        [this] { vrx::guard([&] { m_mdiArea->activateNextSubWindow(); }); });
    connect(previous, &QAction::triggered, this,
        [this] { vrx::guard([&] { m_mdiArea->activatePreviousSubWindow(); }); });
    connect(about, &QAction::triggered, this, [this] { vrx::guard([&] { showAbout(); }); });
    qApp->installEventFilter(this);
}

// Ctrl+Q in another window of the host (where the quit action's shortcut
// does not reach): the dialogs open are cancelled, innermost first, and the
// host quits once their loops have returned.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Q || key->modifiers() != Qt::ControlModifier || key->isAutoRepeat())
        return false;
    QWidget *window = static_cast<QWidget *>(watched)->window();
    if (window == this || !isVisible())
        return false;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    QMetaObject::invokeMethod(m_quitAction, &QAction::trigger, Qt::QueuedConnection);
    return true;
}

// Rebuilds the whole menu, so it can be called again with another list without leaving old entries
// behind.
void MainWindow::setScreens(const QList<ScreenCatalog::Entry> &screens)
{
    m_modulesMenu->clear();
    for (const ScreenCatalog::Entry &screen : screens) {
        QAction *action = m_modulesMenu->addAction(screen.menuText());
        action->setObjectName(QStringLiteral("actAbrir_") + screen.code);
        // The lambda keeps its own copy of the name, since `screen` refers to a list element that
        // may be gone when the user picks the entry.
        const QString package = screen.package;
        connect(
            action, &QAction::triggered, this, [this, package] { m_loader.openGuarded(package); });
    }
    m_modulesMenu->addSeparator();
    m_modulesMenu->addAction(m_quitAction);
}

void MainWindow::setSessionText(const QString &title, const QString &status)
{
    setWindowTitle(title);
    m_statusLabel->setText(status);
}

void MainWindow::destroyChildren()
{
    m_mdiArea->closeAllSubWindows();
    // Works on a copy of the list, because deleting a subwindow takes it out of the area's own
    // list. Windows that did close but still wait for their deferred deletion may be in it too;
    // deleting them here also drops that pending event.
    const QList<QMdiSubWindow *> left = m_mdiArea->subWindowList();
    for (QMdiSubWindow *window : left)
        delete window;
    // Forms end their lives with deleteLater(); run those deletions now, twice
    // in case a deleted widget schedules another one.
    for (int i = 0; i < 2; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Refused by default: the event is accepted only at the very end, so an early return or an
    // exception caught by the guard leaves the window open.
    event->ignore();
    // A screen at work is asked to stop; the host closes once it has ended.
    if (FormWork::Running()) {
        FormWork::RequestCancel(FormWork::Cancel::Closing);
        // Closing again while the work winds down repeats the cancel request but registers no
        // second callback, so close() is retried once per wait.
        if (!m_closeDeferred) {
            m_closeDeferred = true;
            FormWork::WhenIdle(this, [this] {
                // Cleared before close(), which re-enters closeEvent(): if work is running again
                // by then, that call must be able to defer once more.
                m_closeDeferred = false;
                close();
            });
        }
        return;
    }
    vrx::guard([&] {
        // A screen may refuse to close (its close query); the host then stays open.
        m_mdiArea->closeAllSubWindows();
        // A closed subwindow can stay in the list until its deferred deletion runs, so the test is
        // for hidden windows and not for an empty list. With two screens of which one refuses, the
        // list may still hold both, but one is visible and the event stays ignored. With no
        // screens all_of is true and the window closes.
        const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
        const bool allClosed = std::all_of(windows.cbegin(), windows.cend(),
            [](const QMdiSubWindow *window) { return window->isHidden(); });
        if (allClosed)
            event->accept();
    });
}

void MainWindow::showAbout()
{
    // The three texts go in through one arg() call, which replaces all markers in a single pass,
    // so a percent sign in the application's name is not taken for a marker.
    QMessageBox::about(this,
        QStringLiteral("Sobre o %1").arg(QApplication::applicationDisplayName()),
        QStringLiteral("<b>%1</b> %2<br>Gestão de refeições: aplicação principal e telas.<br>"
                       "Qt %3")
            .arg(QApplication::applicationDisplayName(), QApplication::applicationVersion(),
                QString::fromLatin1(qVersion())));
}
