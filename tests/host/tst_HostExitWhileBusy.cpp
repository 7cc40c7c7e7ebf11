// Ending the host while the screen works, on the real host with the real
// screen package and a real server whose plans are slowed down on purpose:
// Ctrl+Q, the main window's close and SIGTERM during the plan stop the work,
// remove the plan and end the host without asking anything or crashing.

#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "host/SignalQuitter.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"
#include "tests/common/WorkProbe.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

constexpr int planDelayMs = 3000;

} // namespace

class tst_HostExitWhileBusy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitDuringThePlan_data();
    void exitDuringThePlan();

private:
    int planRows() const;

    QTemporaryDir dir;
    QString databaseUrl;
    std::unique_ptr<TestServer> server;
};

void tst_HostExitWhileBusy::initTestCase()
{
    QApplication::setApplicationDisplayName(QStringLiteral("KRD"));
    databaseUrl = TestDatabase::copySharedDemo(dir.filePath(QStringLiteral("host.db")));
    server = std::make_unique<TestServer>(databaseUrl,
        QStringList { QStringLiteral("--test-plan-delay-ms"), QString::number(planDelayMs) });
    QVERIFY2(server->start(), qPrintable(server->failure()));
}

int tst_HostExitWhileBusy::planRows() const
{
    const QString name = QStringLiteral("plan-rows");
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("host.db")));
        if (!db.open())
            return -1;
        for (const char *table : { "CONSPLANCAB", "CONSPLAN", "LISTAPRODCAB", "LISTAPROD" }) {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
                || !query.next())
                return -1;
            rows += query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

void tst_HostExitWhileBusy::exitDuringThePlan_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+Q") << "Ctrl+Q";
    QTest::newRow("main window close") << "close";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

void tst_HostExitWhileBusy::exitDuringThePlan()
{
    QFETCH(QString, how);
    RecordingSink sink;
    qputenv("KRD_PASSWORD", "supervisor");
    HostOptions options;
    options.databaseUrl = databaseUrl;
    options.serverHost = server->host();
    options.serverPort = server->port();
    options.operatorCode = QStringLiteral("SUPERV");
    options.branchCode = QStringLiteral("0001");
    options.modulesDir = qEnvironmentVariable("KRD_MODULES_DIR");
    options.openScreen = QStringLiteral("KRD06300");
    HostApplication host(options);
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
    host.showMainWindow();
    MainWindow *window = host.mainWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QPointer<QWidget> form;
    QTRY_VERIFY((form = window->findChild<QWidget *>(QStringLiteral("frmPesqConsProd"))));
    auto *reports = form->findChild<QComboBox *>(QStringLiteral("cbbReportNames"));
    QTRY_VERIFY(reports->count() > 0);
    auto *allProducts = form->findChild<QRadioButton *>(QStringLiteral("rbtTodosProd"));
    QTest::mouseClick(allProducts, Qt::LeftButton);
    QVERIFY(allProducts->isChecked());

    SignalQuitter quitter;
    bool quit = false;
    connect(&quitter, &SignalQuitter::quitRequested, this,
        [&] { SignalQuitter::quitWhenIdle(this, [&] { quit = true; }); });
    whenReady(planIsComputing, [&] {
        if (how == QLatin1String("Ctrl+Q"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        else if (how == QLatin1String("close"))
            window->close();
        else
            std::raise(SIGTERM);
    });
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QVERIFY2(server->isRunning(), qPrintable(server->stderrText()));
    QVERIFY2(clock.elapsed() < 2 * planDelayMs, qPrintable(QString::number(clock.elapsed())));

    if (how == QLatin1String("SIGTERM")) {
        QTRY_VERIFY(quit);
        QVERIFY(form); // the host ends through its shutdown, which closes the screen
    } else {
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(!form);
    }
    host.shutdown();
    QVERIFY(!form);
    QCOMPARE(sink.texts, QStringList());
    QCOMPARE(planRows(), 0);
}

QTEST_MAIN(tst_HostExitWhileBusy)
#include "tst_HostExitWhileBusy.moc"
