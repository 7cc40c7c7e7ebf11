/*
 * Starts and shuts down the host inside the test process and checks the session it sets up, the
 * errors it reports and what it leaves behind. For each test, init builds a demo database, a
 * package log, a message sink and a temporary directory; the test then adjusts the options from
 * demoOptions and passes them to a HostApplication. The results are read through
 * SessionServices::current(), which is global and throws while no session is open. The password
 * travels through KRD_PASSWORD, also shared by the whole process, so it is cleared around each
 * test.
 */
#include "host/HostApplication.h"
#include "host/HostSession.h"
#include "host/MainWindow.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestDatabase.h"
#include "tests/host/PackageLog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QtTest>
#include <memory>

// Lets the enum be a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(HostApplication::StartResult)

class tst_HostApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsTheSessionWithThePasswordFromTheEnvironment();
    void readsThePasswordFile();
    void singleBranchMode();
    void asksInTheLoginDialogWhenNoPasswordIsGiven_data();
    void asksInTheLoginDialogWhenNoPasswordIsGiven();
    void startFailuresLeaveNothingOpen_data();
    void startFailuresLeaveNothingOpen();
    void opensTheScreenAtStartAndFinalizesAfterItsFormsAreGone();
    void startsOnPostgreSQL();

private:
    HostOptions demoOptions() const;
    QString writeFile(const QString &name, const QByteArray &content) const;

    std::unique_ptr<TestDatabase> m_demo;
    std::unique_ptr<PackageLog> m_log;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_HostApplication::initTestCase()
{
    QApplication::setApplicationDisplayName(QStringLiteral("KRD"));
}

// Qt Test calls this before each test function and again before each row of a data-driven one, so
// rows don't share a database, log or directory.
void tst_HostApplication::init()
{
    m_demo = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*m_demo);
    m_log = std::make_unique<PackageLog>();
    m_sink = std::make_unique<RecordingSink>();
    m_dir = std::make_unique<QTemporaryDir>();
    // A password inherited from the shell would keep the login dialog tests from ever seeing the
    // dialog.
    qunsetenv("KRD_PASSWORD");
}

// Also runs after a failed test. Resetting a pointer that was never filled does nothing, so an
// init that stopped halfway is no problem here.
void tst_HostApplication::cleanup()
{
    qunsetenv("KRD_PASSWORD");
    m_dir.reset();
    m_sink.reset();
    m_log.reset();
    m_demo.reset();
}

// Options for a start that succeeds once a password is supplied. Neither a password nor a screen
// is set, so each test chooses these itself. Nothing here starts a server on the given port; the
// tests only check that the address reaches the session.
HostOptions tst_HostApplication::demoOptions() const
{
    HostOptions options;
    options.databaseUrl = m_demo->url();
    options.serverHost = QStringLiteral("127.0.0.1");
    options.serverPort = 18063;
    options.operatorCode = QStringLiteral("SUPERV");
    options.branchCode = QStringLiteral("0002");
    options.modulesDir = testPackagesDir();
    return options;
}

// The file lies in m_dir and so disappears in cleanup. Only its owner may read or write it, as
// befits the password files it is used for.
QString tst_HostApplication::writeFile(const QString &name, const QByteArray &content) const
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void tst_HostApplication::startsTheSessionWithThePasswordFromTheEnvironment()
{
    qputenv("KRD_PASSWORD", "supervisor");
    HostApplication host(demoOptions());
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
    QCOMPARE(error, QString());
    // The host must remove the variable once it has read it; otherwise processes started later
    // would inherit the password.
    QVERIFY(!qEnvironmentVariableIsSet("KRD_PASSWORD"));

    SessionServices &session = SessionServices::current();
    QCOMPARE(session.operador(), QStringLiteral("SUPERV"));
    QCOMPARE(session.filiProc(), QStringLiteral("0002"));
    // The processing date belongs to a branch: the demo has 3 March for 0002, while
    // startsOnPostgreSQL expects 6 March for 0005 and 2 March for 0001. A date taken from the
    // wrong branch would therefore show.
    QCOMPARE(session.dataProc(session.filiProc()), QDate(2026, 3, 3));
    QCOMPARE(session.webURL(), QStringLiteral("127.0.0.1"));
    QCOMPARE(session.webPort(), 18063);
    QVERIFY(!session.moduFili());
    QCOMPARE(session.serverPassword(), QStringLiteral("supervisor"));
    QCOMPARE(session.mainForm(), host.mainWindow());
    QCOMPARE(session.database().connectionName(), QStringLiteral("dtmDBGeral"));
    QCOMPARE(host.mainWindow()->windowTitle(),
        QStringLiteral(
            "KRD - Operador SUPERV (Maria Aparecida Souza) - Filial 0002 (Refinaria Paulínia)"));

    // Called explicitly so that the checks below run while the host object still exists. The
    // session reference above must not be used after this.
    host.shutdown();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, SessionServices::current());
    // The list covers the whole process, so it also shows that no helper connection has been left
    // registered.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_HostApplication::readsThePasswordFile()
{
    HostOptions options = demoOptions();
    // Only the first line counts, without its line ending: from this content the password must be
    // "supervisor", with neither the carriage return nor the second line.
    options.passwordFile = writeFile(QStringLiteral("senha"), "supervisor\r\nnext line\n");
    HostApplication host(options);
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
    QCOMPARE(SessionServices::current().serverPassword(), QStringLiteral("supervisor"));
}

void tst_HostApplication::singleBranchMode()
{
    qputenv("KRD_PASSWORD", "nutricionista");
    HostOptions options = demoOptions();
    options.operatorCode = QStringLiteral("NUTRI");
    // With no branch given, single-branch mode has to find one itself; for NUTRI the session ends
    // up on 0001.
    options.branchCode = QString();
    options.singleBranch = true;
    HostApplication host(options);
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
    QVERIFY(SessionServices::current().moduFili());
    QCOMPARE(SessionServices::current().filiProc(), QStringLiteral("0001"));
    QCOMPARE(host.mainWindow()->windowTitle(),
        QStringLiteral("KRD - Operador NUTRI (Ana Beatriz Lima) - Filial 0001 (Hospital São Lucas)"
                       " - módulo de uma filial"));
}

void tst_HostApplication::asksInTheLoginDialogWhenNoPasswordIsGiven_data()
{
    QTest::addColumn<QStringList>(
        "typed"); // one password per attempt; "<cancel>" leaves the dialog
    QTest::addColumn<HostApplication::StartResult>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("right password")
        << QStringList { "supervisor" } << HostApplication::StartResult::Started << "";
    QTest::newRow("second attempt")
        << QStringList { "errada", "supervisor" } << HostApplication::StartResult::Started << "";
    // The third wrong password ends the start with an error, whereas cancelling below gives its
    // own result and no error text.
    QTest::newRow("three wrong attempts")
        << QStringList { "a", "b", "c" } << HostApplication::StartResult::Failed
        << "Operador ou senha inválidos.";
    QTest::newRow("cancelled") << QStringList { "<cancel>" }
                               << HostApplication::StartResult::Cancelled << "";
}

void tst_HostApplication::asksInTheLoginDialogWhenNoPasswordIsGiven()
{
    QFETCH(QStringList, typed);
    QFETCH(HostApplication::StartResult, result);
    QFETCH(QString, error);

    // Must exist before start() is called, since start() doesn't return until the login dialog has
    // been answered. The list is captured by reference so that the test can see afterwards what
    // was used.
    ModalAnswer person([&](QWidget *dialog) {
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"));
        if (!password || typed.isEmpty())
            return;
        // Each call uses up one entry. For "second attempt" the first call types "errada" and the
        // next one "supervisor", which leaves the list empty.
        const QString next = typed.takeFirst();
        if (next == QLatin1String("<cancel>")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(password, next);
        QTest::keyClick(password, Qt::Key_Return);
    });

    HostApplication host(demoOptions());
    QString message;
    QCOMPARE(host.start(&message), result);
    QCOMPARE(message, error);
    // An entry left over would mean that the dialog was offered fewer times than the row expects.
    QVERIFY(typed.isEmpty());
    // Only a successful start leaves a session to ask.
    if (result == HostApplication::StartResult::Started)
        QCOMPARE(SessionServices::current().serverPassword(), QStringLiteral("supervisor"));
}

// Each row changes at most one option of demoOptions: field names it and value replaces it. An
// empty field leaves the options as they are, so that only the password decides.
void tst_HostApplication::startFailuresLeaveNothingOpen_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("message");

    QTest::newRow("wrong password") << ""
                                    << "" << QByteArray("errada") << "Operador ou senha inválidos.";
    // The password is right for NUTRI, but the branch is still 0002 from demoOptions, so the start
    // fails on the missing link and not on the login.
    QTest::newRow("branch not linked to the operator")
        << "operator"
        << "NUTRI" << QByteArray("nutricionista")
        << "O operador NUTRI não tem acesso à filial 0002.";
    QTest::newRow("no operator") << "operator"
                                 << "" << QByteArray("supervisor")
                                 << "Operador não informado: use --operator CODIGO.";
    QTest::newRow("no database") << "db"
                                 << "" << QByteArray("supervisor")
                                 << "Banco de dados não informado: use --db URL (sqlite:ARQUIVO ou "
                                    "postgresql://USUARIO@HOST:PORTA/BANCO).";
    // After the URL comes SQLite's own message followed by that of Qt's driver, so this text
    // depends on the wording of both.
    QTest::newRow("database that cannot be opened")
        << "db"
        << "sqlite:/nonexistent-krd/x.db" << QByteArray("supervisor")
        << "cannot open database sqlite:/nonexistent-krd/x.db: unable to open database file Error "
           "opening database";
    QTest::newRow("missing password file")
        << "passwordFile"
        << "/nonexistent-krd/senha" << QByteArray()
        << "Não foi possível ler o arquivo de senha \"/nonexistent-krd/senha\": No such file or "
           "directory";
    // The expected message contains the path of the temporary file, which is known only at run
    // time, so the test fills it in.
    QTest::newRow("empty password file") << "emptyPasswordFile"
                                         << "" << QByteArray() << "";
}

void tst_HostApplication::startFailuresLeaveNothingOpen()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QByteArray, password);
    QFETCH(QString, message);

    HostOptions options = demoOptions();
    if (field == QLatin1String("operator"))
        options.operatorCode = value;
    else if (field == QLatin1String("db"))
        options.databaseUrl = value;
    else if (field == QLatin1String("passwordFile"))
        options.passwordFile = value;
    else if (field == QLatin1String("emptyPasswordFile")) {
        // The file has one byte, but its first line is empty, and that counts as an empty password
        // file.
        options.passwordFile = writeFile(QStringLiteral("vazio"), "\n");
        message = QStringLiteral("O arquivo de senha \"%1\" está vazio.").arg(options.passwordFile);
    }
    // Rows without a password leave the variable unset, so that the password file is what the host
    // turns to.
    if (!password.isEmpty())
        qputenv("KRD_PASSWORD", password);

    HostApplication host(options);
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Failed);
    QCOMPARE(error, message);
    // No shutdown() is called before these checks: a failed start has to take down by itself
    // whatever it had already set up.
    QVERIFY(!host.mainWindow());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, SessionServices::current());
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_HostApplication::opensTheScreenAtStartAndFinalizesAfterItsFormsAreGone()
{
    qputenv("KRD_PASSWORD", "supervisor");
    HostOptions options = demoOptions();
    options.openScreen = QStringLiteral("TEST01");
    HostApplication host(options);
    QString error;
    QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
    host.showMainWindow();
    // The package's IniProc has added its form as a subwindow during the start. No mode is set, so
    // the form opens normally and will agree to close.
    QCOMPARE(host.mainWindow()->mdiArea()->subWindowList().size(), 1);
    QVERIFY(m_sink->texts.isEmpty());

    host.shutdown();
    // The order matters: the form's destructor is code of the package, so the form must be gone
    // before the package is finalized.
    QCOMPARE(m_log->lines(),
        QStringList({ "PKG_TEST01 Initialize", "PKG_TEST01 IniProc", "PKG_TEST01 form destroyed",
            "PKG_TEST01 Finalize" }));
}

void tst_HostApplication::startsOnPostgreSQL()
{
    TestDatabase pg(QStringLiteral("postgresql"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(pg);
    qputenv("KRD_PASSWORD", "regional");
    HostOptions options = demoOptions();
    options.databaseUrl = pg.url();
    options.operatorCode = QStringLiteral("REGSE");
    options.branchCode = QStringLiteral("0005");
    {
        // The inner block destroys the host without a call to shutdown(), so the check after it
        // shows that the destructor alone closes the connections.
        HostApplication host(options);
        QString error;
        QCOMPARE(host.start(&error), HostApplication::StartResult::Started);
        SessionServices &session = SessionServices::current();
        QCOMPARE(session.database().driverName(), QStringLiteral("QPSQL"));
        QCOMPARE(session.dataProc(QStringLiteral("0005")), QDate(2026, 3, 6));
        QCOMPARE(session.codePicture(0), QStringLiteral("99.99.999"));
        // After the refresh, the session is asked for a branch other than its own, which must
        // still give that branch's date.
        session.refreshLocalCache({ QStringLiteral("FILIAL"), QStringLiteral("SERVICO") });
        QCOMPARE(session.dataProc(QStringLiteral("0001")), QDate(2026, 3, 2));
    }
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

// Creates the QApplication that the windows need, then runs the test slots in the order of their
// declaration.
QTEST_MAIN(tst_HostApplication)
#include "tst_HostApplication.moc"
