/*
 * Starts the real krd-host executable against a private copy of the demo database and watches it
 * from outside, through its log file, its /proc entry and its exit status. Each test calls start,
 * then waitForLog until the host has written the line that marks the wanted state, and only then
 * inspects or signals it. Acting earlier would test some point of the start-up instead. The host's
 * standard error goes to host.log in the temporary folder, which is also the text shown when a
 * check fails.
 */
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// The password that opens a session for operator SUPERV, whom start names on the command line.
const QByteArray password = "supervisor";

} // namespace

// The krd-host program itself, as the operating system sees it: what its
// environment block shows, and how it ends on SIGTERM in each of its states.
class tst_HostProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void passwordLeavesTheEnvironmentBlock();
    void endsOnSigtermInEveryState_data();
    void endsOnSigtermInEveryState();

private:
    void start(const QStringList &arguments, const QByteArray &environmentPassword);
    bool waitForLog(const QString &text, int msecs = 60000);
    QString log() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_host;
    QString m_database;
};

// Each run gets its own database file, so whatever the host writes cannot reach the next run.
void tst_HostProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_database = TestDatabase::copySharedDemo(m_dir->filePath(QStringLiteral("krd.db")));
}

// A test that failed half-way leaves the host running. It is killed and waited for before the
// folder goes, because its database and log lie there.
void tst_HostProcess::cleanup()
{
    if (m_host && m_host->state() != QProcess::NotRunning) {
        m_host->kill();
        m_host->waitForFinished();
    }
    m_host.reset();
    m_dir.reset();
}

// Launches the host with the common arguments, followed by those of the test. An empty password
// means that KRD_PASSWORD is not passed at all, which leads to the login dialog.
void tst_HostProcess::start(const QStringList &arguments, const QByteArray &environmentPassword)
{
    m_host = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // HOME and the configuration folder point into the temporary folder, so the settings of the
    // user who runs the tests do not influence the host.
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(
        QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    // An inherited password would otherwise skip the login dialog in the row that waits for it.
    environment.remove(QStringLiteral("KRD_PASSWORD"));
    if (!environmentPassword.isEmpty())
        environment.insert(QStringLiteral("KRD_PASSWORD"), QString::fromUtf8(environmentPassword));
    m_host->setProcessEnvironment(environment);
    m_host->setStandardErrorFile(m_dir->filePath(QStringLiteral("host.log")));
    m_host->start(QDir(TestPaths::binDir()).filePath(QStringLiteral("krd-host")),
        QStringList { QStringLiteral("--db"), m_database, QStringLiteral("--server"),
            QStringLiteral("127.0.0.1:1"), QStringLiteral("--operator"), QStringLiteral("SUPERV"),
            QStringLiteral("--branch"), QStringLiteral("0001") }
            + arguments);
    QVERIFY2(m_host->waitForStarted(), qPrintable(m_host->errorString()));
}

QString tst_HostProcess::log() const
{
    QFile file(m_dir->filePath(QStringLiteral("host.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Reads the whole log again every 50 ms until the text appears, the time runs out or the host
// ends. Stopping at the host's end spares a crashed start the full minute.
bool tst_HostProcess::waitForLog(const QString &text, int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired() && m_host->state() == QProcess::Running) {
        if (log().contains(text))
            return true;
        QTest::qWait(50);
    }
    // One last look finds a line written between the previous read and the end of the loop, for
    // instance just before the host exited.
    return log().contains(text);
}

// On Linux /proc/PID/environ shows the memory block the process was started with. Calling unsetenv
// alone does not erase the text there, so this test catches a host that merely forgets the
// variable.
void tst_HostProcess::passwordLeavesTheEnvironmentBlock()
{
    start({}, password);
    QVERIFY2(waitForLog(QStringLiteral("session started")), qPrintable(log()));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(m_host->processId()));
    QVERIFY(environ.open(QIODevice::ReadOnly));
    const QByteArray block = environ.readAll();
    // Proves that the block was really read and belongs to this host. Without it, an empty read
    // would satisfy the two checks that follow.
    QVERIFY(block.contains("QT_QPA_PLATFORM=offscreen"));
    QVERIFY(!block.contains("KRD_PASSWORD"));
    QVERIFY(!block.contains(password));

    m_host->terminate();
    QVERIFY(m_host->waitForFinished(30000));
    QCOMPARE(m_host->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_host->exitCode(), 0);
}

// The exit code tells whether a session had begun or the user was still being asked: an error box
// during start-up ends with 1, while the same signal over the main window ends with 0 even if an
// error box is open.
void tst_HostProcess::endsOnSigtermInEveryState_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("environmentPassword");
    QTest::addColumn<QString>("stateReached"); // a line the host logs once it is there
    QTest::addColumn<int>("exitCode");

    QTest::newRow("login dialog") << QStringList() << QByteArray()
                                  << "asking for the operator's password" << 0;
    QTest::newRow("start-up error box") << QStringList() << QByteArray("wrong password")
                                        << "message box: Operador ou senha inválidos." << 1;
    QTest::newRow("main window") << QStringList() << password << "session started" << 0;
    // KRD99999 stands for a screen that cannot be opened. The row waits for the mere beginning of
    // the box's log line, so the wording of the error may change.
    QTest::newRow("error box over the main window")
        << QStringList { QStringLiteral("--open"), QStringLiteral("KRD99999") } << password
        << "message box:" << 0;
}

void tst_HostProcess::endsOnSigtermInEveryState()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, environmentPassword);
    QFETCH(QString, stateReached);
    QFETCH(int, exitCode);

    start(arguments, environmentPassword);
    QVERIFY2(waitForLog(stateReached), qPrintable(log()));
    QCOMPARE(::kill(pid_t(m_host->processId()), SIGTERM), 0);
    QVERIFY2(m_host->waitForFinished(30000), qPrintable(log()));
    // A process that SIGTERM ended by its default action would be reported as CrashExit.
    // NormalExit shows that the host returned by itself.
    QCOMPARE(m_host->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_host->exitCode(), exitCode);
    // This line ties the exit to the signal, ruling out a host that happened to end for another
    // reason.
    QVERIFY2(log().contains(QStringLiteral("received: shutting down")), qPrintable(log()));
}

QTEST_GUILESS_MAIN(tst_HostProcess)
#include "tst_HostProcess.moc"
