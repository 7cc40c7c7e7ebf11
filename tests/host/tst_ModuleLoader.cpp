/*
 * Tests how ModuleLoader turns a screen name into a package, loads it and reports failure.
 * openGuarded is the central call: it returns true when the screen opened, and otherwise false
 * after leaving one error message in the RecordingSink, so no exception reaches the caller. The
 * packages log their calls to PackageLog, which shows what ran and in which order. The main window
 * and the session are there because IniProc opens its form through them.
 */
#include "host/HostSession.h"
#include "host/MainWindow.h"
#include "host/ModuleLoader.h"
#include "tests/common/RecordingSink.h"
#include "tests/host/PackageLog.h"

#include <QMdiArea>
#include <QtTest>
#include <memory>

class tst_ModuleLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void packageName_data();
    void packageName();
    void initializeOnceIniProcPerOpenFinalizeAtExit();
    void failuresAreMessages_data();
    void failuresAreMessages();
    void packageLackingAnExportRunsNothing();

private:
    std::unique_ptr<PackageLog> m_log;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<ModuleLoader> m_loader;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<HostSession> m_session;
};

// The window refers to the loader, and the session to the window, which fixes this order. The
// session has to be installed before a package runs.
void tst_ModuleLoader::init()
{
    m_log = std::make_unique<PackageLog>();
    m_sink = std::make_unique<RecordingSink>();
    m_loader = std::make_unique<ModuleLoader>(testPackagesDir());
    m_window = std::make_unique<MainWindow>(*m_loader);
    m_session = std::make_unique<HostSession>(QSqlDatabase(), HostSession::Identity(), QString());
    m_session->setMainForm(m_window.get());
    m_session->install();
}

// Forms first, then the packages, then the objects they used. The log is released last, since
// destroying a form and finalizing a package both add lines to it.
void tst_ModuleLoader::cleanup()
{
    m_window->destroyChildren();
    m_loader->finalizeAll();
    m_session.reset();
    m_window.reset();
    m_loader.reset();
    m_sink.reset();
    m_log.reset();
}

// A screen code and its package name give the same result, so callers may pass either. Blanks
// around the name are trimmed, but a blank inside or anything that forms a path gives an empty
// string, which means refused.
void tst_ModuleLoader::packageName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("package");
    QTest::newRow("screen code") << "KRD06300"
                                 << "PKG_KRD06300";
    QTest::newRow("package name") << "PKG_KRD06300"
                                  << "PKG_KRD06300";
    // The prefix is recognised in any letter case and written in capitals, so "pkg_TEST01" does
    // not become "PKG_pkg_TEST01".
    QTest::newRow("prefix in any case") << "pkg_TEST01"
                                        << "PKG_TEST01";
    QTest::newRow("blanks around") << " KRD06300 "
                                   << "PKG_KRD06300";
    QTest::newRow("parent folder") << "../KRD06300"
                                   << "";
    QTest::newRow("absolute path") << "/tmp/PKG_X"
                                   << "";
    QTest::newRow("blank inside") << "KRD 06300"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_ModuleLoader::packageName()
{
    QFETCH(QString, name);
    QFETCH(QString, package);
    QCOMPARE(ModuleLoader::packageName(name), package);
}

// Three openings under two spellings must end up at one loaded package: one Initialize, three
// IniProc, one window. Finalize waits for finalizeAll, which also empties the list of loaded
// packages.
void tst_ModuleLoader::initializeOnceIniProcPerOpenFinalizeAtExit()
{
    QVERIFY(m_loader->openGuarded(QStringLiteral("TEST01")));
    QVERIFY(m_loader->openGuarded(QStringLiteral("PKG_TEST01")));
    QVERIFY(m_loader->openGuarded(QStringLiteral("TEST01")));
    QCOMPARE(m_loader->loadedPackages(), QStringList { QStringLiteral("PKG_TEST01") });
    QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);
    QVERIFY(m_sink->texts.isEmpty());

    m_window->destroyChildren();
    m_loader->finalizeAll();
    QCOMPARE(m_log->lines(),
        QStringList({ "PKG_TEST01 Initialize", "PKG_TEST01 IniProc", "PKG_TEST01 IniProc",
            "PKG_TEST01 IniProc", "PKG_TEST01 form destroyed", "PKG_TEST01 Finalize" }));
    QVERIFY(m_loader->loadedPackages().isEmpty());
}

// An empty mode leaves the test package behaving normally, and those rows fail because of the name
// or the package itself. The first message contains the folder searched, so it is completed here
// with the test folder.
void tst_ModuleLoader::failuresAreMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing package")
        << "KRD99999" << QByteArray()
        << QStringLiteral("Pacote \"PKG_KRD99999\" não encontrado em %1.").arg(testPackagesDir());
    QTest::newRow("package without IniProc")
        << "TEST02" << QByteArray()
        << QStringLiteral("O pacote \"PKG_TEST02\" não exporta a função \"IniProc\".");
    // The message quotes the name as it was given, since no package name could be made from it.
    QTest::newRow("name reaching outside the folder")
        << "../TEST01" << QByteArray() << QStringLiteral("Nome de pacote inválido: \"../TEST01\".");
    QTest::newRow("IniProc throws")
        << "TEST01" << QByteArray("throw")
        << QStringLiteral(
               "Erro ao abrir a tela do pacote \"PKG_TEST01\": falha simulada ao abrir a tela");
    // IniProc has already told the user what went wrong, so the loader must stay silent. Its
    // return value is false all the same.
    QTest::newRow("IniProc abandons after its own message")
        << "TEST01" << QByteArray("abort") << QStringLiteral("Tela indisponível.");
}

void tst_ModuleLoader::failuresAreMessages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, mode);
    QFETCH(QString, message);
    // The mode has to be set before the package is opened, because it decides how IniProc behaves.
    if (!mode.isEmpty())
        PackageLog::setMode(mode);

    QVERIFY(!m_loader->openGuarded(name));
    // Comparing the whole list also proves that the failure was reported once, not a second time
    // in other words.
    QCOMPARE(m_sink->texts, QStringList { message });
    QCOMPARE(m_sink->kinds.first(), MessageSink::Kind::Error);
    // No empty window may stay behind, not even when IniProc had started before it failed.
    QVERIFY(m_window->mdiArea()->subWindowList().isEmpty());
}

// The empty log shows that the exports are checked before any of the package's functions is
// called. A package without IniProc is thus not initialized first and then given up, and it does
// not count as loaded.
void tst_ModuleLoader::packageLackingAnExportRunsNothing()
{
    QVERIFY(!m_loader->openGuarded(QStringLiteral("TEST02")));
    QVERIFY(!m_loader->isLoaded(QStringLiteral("TEST02")));
    QVERIFY(m_log->lines().isEmpty());
}

QTEST_MAIN(tst_ModuleLoader)
#include "tst_ModuleLoader.moc"
