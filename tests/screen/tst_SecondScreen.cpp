// A second screen built through krd_add_screen() (tests/screen), on the real
// host with a real server: the host's menu names it from its package's
// title, the entry opens its form, and the form's call reaches the screen's
// own server module, whose option of its own krd-test-server took.

#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <memory>

class tst_SecondScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostListsAndOpensTheScreen_data();
    void hostListsAndOpensTheScreen();

private:
    QTemporaryDir dir;
    QString databaseUrl;
};

void tst_SecondScreen::initTestCase()
{
    QApplication::setApplicationDisplayName(QStringLiteral("KRD"));
    databaseUrl = TestDatabase::copySharedDemo(dir.filePath(QStringLiteral("host.db")));
}

void tst_SecondScreen::hostListsAndOpensTheScreen_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<QString>("answer");
    QTest::newRow("default greeting") << QStringList() << QStringLiteral("Olá, SUPERV.");
    QTest::newRow("the module's own option")
        << QStringList({ QStringLiteral("--tela-teste-saudacao"), QStringLiteral("Bom dia") })
        << QStringLiteral("Bom dia, SUPERV.");
}

void tst_SecondScreen::hostListsAndOpensTheScreen()
{
    QFETCH(QStringList, serverArguments);
    QFETCH(QString, answer);
    TestServer server(databaseUrl, serverArguments, TestServer::Modules::WithTestScreens);
    QVERIFY2(server.start(), qPrintable(server.failure()));
    RecordingSink sink;
    qputenv("KRD_PASSWORD", "supervisor");
    HostOptions options;
    options.databaseUrl = databaseUrl;
    options.serverHost = server.host();
    options.serverPort = server.port();
    options.operatorCode = QStringLiteral("SUPERV");
    options.branchCode = QStringLiteral("0001");
    options.modulesDir = QStringLiteral(KRD_TEST_MODULES_DIR);
    HostApplication host(options);
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
    host.showMainWindow();
    MainWindow *window = host.mainWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QAction *entry = nullptr;
    QMenu *modules = window->menuBar()->actions().first()->menu();
    for (QAction *action : modules->actions()) {
        if (action->text() == QLatin1String("KRD99001 - Tela de teste"))
            entry = action;
    }
    QVERIFY2(entry, "the menu does not name the screen");
    entry->trigger();
    QPointer<QWidget> form;
    QTRY_VERIFY((form = window->findChild<QWidget *>(QStringLiteral("frmTelaTeste"))));
    QTRY_VERIFY(form->isVisible());

    QTest::mouseClick(
        form->findChild<QPushButton *>(QStringLiteral("btnPerguntar")), Qt::LeftButton);
    QTRY_COMPARE(form->findChild<QLabel *>(QStringLiteral("lblResposta"))->text(), answer);
    QVERIFY2(sink.texts.isEmpty(), qPrintable(sink.texts.join(u'\n')));
}

QTEST_MAIN(tst_SecondScreen)
#include "tst_SecondScreen.moc"
