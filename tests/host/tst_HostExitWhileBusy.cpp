// Ending the host while the screen works, on the real host with the real
// screen package and a real server (one whose plans are slowed down on
// purpose for the plan stage): Ctrl+Q and the main window's close during each
// stage of a command (the plan; the reading, layout and writing of a save as
// PDF; the building of a preview), and SIGTERM during each of them, stop the work
// soon, write no file, remove the plan and end the host without asking
// anything or crashing.

#include "db/DemoScale.h"
#include "host/HostApplication.h"
#include "host/MainWindow.h"
#include "host/SignalQuitter.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"
#include "tests/common/WorkProbe.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMdiArea>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

constexpr int planDelayMs = 3000;
// From the request to the end of the command, generous for a loaded machine.
constexpr int stopWithinMs = 10000;

} // namespace

class tst_HostExitWhileBusy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitDuringEachStage_data();
    void exitDuringEachStage();
    void cleanup();

private:
    int planRows(const QString &file) const;

    QTemporaryDir dir;
    QString databaseUrl; // the small demo, for the plan stage
    QString reportDatabaseUrl; // the medium demo, whose reports last long enough
    std::unique_ptr<TestServer> slowServer; // for the plan stage
    std::unique_ptr<TestServer> server; // plans as fast as they come
};

void tst_HostExitWhileBusy::initTestCase()
{
    QApplication::setApplicationDisplayName(QStringLiteral("KRD"));
    databaseUrl = TestDatabase::copySharedDemo(dir.filePath(QStringLiteral("host.db")));
    slowServer = std::make_unique<TestServer>(databaseUrl,
        QStringList { QStringLiteral("--test-plan-delay-ms"), QString::number(planDelayMs) });
    QVERIFY2(slowServer->start(), qPrintable(slowServer->failure()));
    reportDatabaseUrl
        = TestDatabase::createDemo(dir.filePath(QStringLiteral("medium.db")), DemoScale::medium());
    server = std::make_unique<TestServer>(reportDatabaseUrl);
    QVERIFY2(server->start(), qPrintable(server->failure()));
}

int tst_HostExitWhileBusy::planRows(const QString &file) const
{
    const QString name = QStringLiteral("plan-rows");
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            return -1;
        for (const char *table :
            { "CONSPLANCAB", "CONSPLAN", "CONSPLANSERV", "LISTAPRODCAB", "LISTAPROD" }) {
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

void tst_HostExitWhileBusy::exitDuringEachStage_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("how");
    for (const char *stage : { "plan", "queries", "layout", "save", "preview" }) {
        for (const char *how : { "Ctrl+Q", "close", "SIGTERM" })
            QTest::addRow("%s, %s", stage, how)
                << QString::fromLatin1(stage) << QString::fromLatin1(how);
    }
}

void tst_HostExitWhileBusy::exitDuringEachStage()
{
    QFETCH(QString, stage);
    QFETCH(QString, how);
    const bool planStage = stage == QLatin1String("plan");
    const bool save = stage != QLatin1String("plan") && stage != QLatin1String("preview");
    TestServer &serving = planStage ? *slowServer : *server;
    RecordingSink sink;
    qputenv("KRD_PASSWORD", "supervisor");
    HostOptions options;
    options.databaseUrl = planStage ? databaseUrl : reportDatabaseUrl;
    options.serverHost = serving.host();
    options.serverPort = serving.port();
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
    if (!planStage) {
        // The longest stored report over two weeks of the demo's menus.
        reports->setCurrentIndex(
            reports->findText(QStringLiteral("Consumo planejado por filial e prato")));
        QVERIFY(reports->currentIndex() >= 0);
        form->findChild<TDateEditPlus *>(QStringLiteral("depDataInic"))
            ->SetDate(QDate(2026, 2, 23));
        form->findChild<TDateEditPlus *>(QStringLiteral("depDataFina"))->SetDate(QDate(2026, 3, 8));
    }

    SignalQuitter quitter;
    bool quit = false;
    connect(&quitter, &SignalQuitter::quitRequested, this,
        [&] { SignalQuitter::quitWhenIdle(this, [&] { quit = true; }); });
    QElapsedTimer sinceRequest;
    const auto leave = [&] {
        sinceRequest.start();
        // The window system gives the focus back to the host once the file
        // dialog of a save has closed; offscreen, nothing does.
        if (!window->isActiveWindow())
            QApplication::setActiveWindow(window);
        QWidget *focused = QApplication::focusWidget();
        if (how == QLatin1String("Ctrl+Q"))
            QTest::keyClick(focused ? focused : window, Qt::Key_Q, Qt::ControlModifier);
        else if (how == QLatin1String("close"))
            window->close();
        else
            std::raise(SIGTERM);
    };
    if (planStage) {
        whenReady(planIsComputing, leave);
    } else {
        const QString boxStage = stage == QLatin1String("queries")
            ? QStringLiteral("Lendo os dados do relatório")
            : stage == QLatin1String("save") ? QStringLiteral("Gerando o arquivo")
                                             : QStringLiteral("Montando as páginas");
        whenReportStage(boxStage, false, leave);
    }
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    const QString planStoppedLog = QStringLiteral("plan cancelled; nothing was written");
    const qsizetype plansStopped = serving.stderrText().count(planStoppedLog);
    if (save) {
        answerNextDialog<QFileDialog>([&](QFileDialog *dialog) {
            typeFileNameAndAccept(dialog, saveDir.filePath(QStringLiteral("saida.pdf")));
        });
        form->findChild<QAction *>(QStringLiteral("actSalvarPdf"))->trigger();
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    }
    QVERIFY2(serving.isRunning(), qPrintable(serving.stderrText()));
    QVERIFY2(sinceRequest.isValid(), "the stage was not reached");
    QVERIFY2(
        sinceRequest.elapsed() < stopWithinMs, qPrintable(QString::number(sinceRequest.elapsed())));
    // The server stopped the plan while it computed, before writing it.
    if (planStage)
        QTRY_VERIFY_WITH_TIMEOUT(
            serving.stderrText().count(planStoppedLog) > plansStopped, stopWithinMs);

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
    QCOMPARE(planRows(options.databaseUrl.mid(int(qstrlen("sqlite:")))), 0);
    QCOMPARE(QDir(saveDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

// A stage that was not reached leaves its probe behind: it must not act in the next row.
void tst_HostExitWhileBusy::cleanup()
{
    dropWorkProbes();
}

QTEST_MAIN(tst_HostExitWhileBusy)
#include "tst_HostExitWhileBusy.moc"
