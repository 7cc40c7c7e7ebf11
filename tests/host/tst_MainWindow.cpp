#include "host/HostSession.h"
#include "host/MainWindow.h"
#include "host/ModuleLoader.h"
#include "tests/common/RecordingSink.h"
#include "tests/host/PackageLog.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <memory>

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menusOfferScreensAndWindowCommands();
    void menuEntryCallsIniProcEachTime();
    void closeAllWindowsDestroysTheForms();
    void screenRefusingToCloseKeepsHostOpen();
    void ctrlQQuitsFromADialog();

private:
    QAction *action(const QString &menu, const QString &text) const;

    std::unique_ptr<PackageLog> m_log;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<ModuleLoader> m_loader;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<HostSession> m_session;
};

// Log and sink come first so that they catch whatever the later objects report. The window takes a
// reference to the loader, and the session needs the window as main form before a package can open
// a screen in it.
void tst_MainWindow::init()
{
    m_log = std::make_unique<PackageLog>();
    m_sink = std::make_unique<RecordingSink>();
    m_loader = std::make_unique<ModuleLoader>(testPackagesDir());
    m_window = std::make_unique<MainWindow>(*m_loader);
    m_window->setScreens(ScreenCatalog::entries(testPackagesDir()));
    // An invalid database, an empty identity and no password will do, because these tests do not
    // read session data.
    m_session = std::make_unique<HostSession>(QSqlDatabase(), HostSession::Identity(), QString());
    m_session->setMainForm(m_window.get());
    m_session->install();
    m_window->show();
}

// Undoes init roughly in reverse. The forms go while the packages that created them are still
// usable, and the window goes before the loader it refers to. After a test that has already
// destroyed and finalized, the first two calls run a second time and must cope with nothing left.
void tst_MainWindow::cleanup()
{
    m_window->destroyChildren();
    m_loader->finalizeAll();
    m_session.reset();
    m_window.reset();
    m_loader.reset();
    m_sink.reset();
    m_log.reset();
}

// Finds an entry by its exact text, ampersands included, and returns null when the menu or the
// entry is missing. Callers check the pointer or rely on the entry existing.
QAction *tst_MainWindow::action(const QString &menu, const QString &text) const
{
    for (QAction *top : m_window->menuBar()->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction *entry : top->menu()->actions()) {
            if (entry->text() == text)
                return entry;
        }
    }
    return nullptr;
}

void tst_MainWindow::menusOfferScreensAndWindowCommands()
{
    QStringList menus;
    for (QAction *top : m_window->menuBar()->actions())
        menus << top->text();
    QCOMPARE(menus, QStringList({ "&Módulos", "&Janela", "Aj&uda" }));

    QStringList modules;
    for (QAction *entry : m_window->menuBar()->actions().first()->menu()->actions())
        modules << entry->text();
    // The empty text is the separator before "&Sair". A screen without a description appears under
    // its code alone, and TEST02 is listed although it cannot be opened: the menu does not test
    // the packages.
    QCOMPARE(modules,
        QStringList(
            { "KRD06300 - Pesquisa de Consumo de Produtos", "TEST01", "TEST02", "", "&Sair" }));

    for (const char *command : { "&Cascata", "&Lado a lado", "&Fechar todas" })
        QVERIFY2(action(QStringLiteral("&Janela"), QString::fromUtf8(command)), command);
    QVERIFY(action(QStringLiteral("Aj&uda"), QStringLiteral("&Sobre...")));
}

// Initialize runs on the first trigger alone, IniProc on both. There is still one subwindow, so
// the second call brings back the existing form instead of adding another.
void tst_MainWindow::menuEntryCallsIniProcEachTime()
{
    QAction *open = action(QStringLiteral("&Módulos"), QStringLiteral("TEST01"));
    QVERIFY(open);
    open->trigger();
    open->trigger();
    QCOMPARE(m_log->lines(),
        QStringList({ "PKG_TEST01 Initialize", "PKG_TEST01 IniProc", "PKG_TEST01 IniProc" }));
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);
    QVERIFY(m_sink->texts.isEmpty());
}

void tst_MainWindow::closeAllWindowsDestroysTheForms()
{
    QVERIFY(m_loader->openGuarded(QStringLiteral("TEST01")));
    action(QStringLiteral("&Janela"), QStringLiteral("&Fechar todas"))->trigger();
    // Closed windows are deleted later, through a DeferredDelete event that would wait for an
    // event loop. Sending it here makes the destruction happen before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    QVERIFY(m_log->lines().contains(QStringLiteral("PKG_TEST01 form destroyed")));
}

// The mode makes the form reject its close event. That veto has to travel up: close() returns
// false and the window stays visible with its form in place.
void tst_MainWindow::screenRefusingToCloseKeepsHostOpen()
{
    PackageLog::setMode("refuse-close");
    QVERIFY(m_loader->openGuarded(QStringLiteral("TEST01")));
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);

    // At exit the host deletes what refused to close before the package goes.
    m_window->destroyChildren();
    m_loader->finalizeAll();
    // Skips the two lines of the opening, Initialize and IniProc. What remains shows that the form
    // was gone before Finalize ran.
    QCOMPARE(
        m_log->lines().mid(2), QStringList({ "PKG_TEST01 form destroyed", "PKG_TEST01 Finalize" }));
}

// As from a report's preview: Ctrl+Q pressed in a modal dialog of the host
// cancels it and closes the host with its screens.
void tst_MainWindow::ctrlQQuitsFromADialog()
{
    QVERIFY(m_loader->openGuarded(QStringLiteral("TEST01")));
    QDialog preview(m_window.get());
    QLineEdit *find = new QLineEdit(&preview);
    QMetaObject::invokeMethod(
        &preview,
        [&] {
            find->setFocus();
            QTest::keyClick(find, Qt::Key_Q, Qt::ControlModifier);
        },
        Qt::QueuedConnection);
    QCOMPARE(preview.exec(), int(QDialog::Rejected));
    QTRY_VERIFY(!m_window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_log->lines().contains(QStringLiteral("PKG_TEST01 form destroyed")));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
