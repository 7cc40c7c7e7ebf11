#pragma once

#include "host/ScreenCatalog.h"

#include <QMainWindow>

class ModuleLoader;
class QLabel;
class QMdiArea;
class QMenu;

// The host's main window: an MDI area (its central widget, object name
// "mdiArea") where the screens open as MDI children, the "Módulos" menu with
// one entry per screen, the "Janela" menu (cascade, tile, close all) and the
// help menu. The window does not own the loader. Closing it (Ctrl+Q, the
// window system) closes every screen; while a screen works, the work is asked
// to stop and the window closes once it has ended. Ctrl+Q quits from any
// window of the host: pressed in a dialog (a report's preview, a box), the
// dialogs open are cancelled first.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(ModuleLoader &loader, QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdiArea; }

    // One "Módulos" entry per screen; choosing it opens the screen (IniProc).
    void setScreens(const QList<ScreenCatalog::Entry> &screens);
    void setSessionText(const QString &title, const QString &status);

    // Closes every MDI child, then deletes whatever is left (also a child that
    // refused to close) and runs pending deferred deletions, so that no
    // widget of a screen package outlives this call.
    void destroyChildren();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void showAbout();

    ModuleLoader &m_loader;
    QMdiArea *m_mdiArea;
    QMenu *m_modulesMenu = nullptr;
    QAction *m_quitAction = nullptr;
    QLabel *m_statusLabel;
    bool m_closeDeferred = false;
};
