/*
 * Runs krd-db as a separate process and checks what a caller sees: output, error text and exit
 * code. The tests tell apart 2 for bad arguments, 1 for a database that cannot be used and 0 for
 * success. The databases that get created are SQLite files in one temporary folder. The last test
 * also computes a checksum in this process, to tie the tool's answer to DataChecksum.
 */
#include "db/DataChecksum.h"
#include "db/Schema.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/KrdDbProcess.h"
#include "tests/common/TestDatabase.h"

#include <QTemporaryDir>
#include <QTest>

// The krd-db command line: its commands, its messages and its exit codes.
class TestKrdDbTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes no file, just its URL. The folder lives as long as the test object, so a name used by
    // two tests would give the second one a database that already exists.
    QString freshUrl(const QString &name) const
    {
        return QStringLiteral("sqlite:") + m_dir.filePath(name);
    }

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { }

    void badUsageIsExplained_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString db
            = QStringLiteral("sqlite:") + QDir::tempPath() + QStringLiteral("/krd-never-made.db");
        // With neither a command nor a database given, the command is what gets reported.
        QTest::newRow("no command")
            << QStringList {}
            << "krd-db: expected one command (init, migrate or checksum); see --help";
        QTest::newRow("unknown command") << QStringList { "drop", "--db",
            db } << "krd-db: unknown command \"drop\" (expected init, migrate or checksum)";
        QTest::newRow("no database") << QStringList { "init" } << "krd-db: --db URL is required";
        QTest::newRow("unknown kind of URL")
            << QStringList { "init", "--db", "mysql://x/y" }
            << "krd-db: unknown database URL \"mysql://x/y\" (expected sqlite:PATH or "
               "postgresql://USER@HOST:PORT/DB)";
        QTest::newRow("unknown scale") << QStringList { "init", "--db", db, "--demo",
            "huge" } << "krd-db: unknown demo scale \"huge\" (expected small, medium, large)";
        // The value looks like an option itself, yet it has to be taken as the seed and quoted in
        // the message.
        QTest::newRow("seed that is no number")
            << QStringList { "init", "--db", db, "--demo", "small", "--seed", "-3" }
            << "krd-db: --seed expects a non-negative whole number, not \"-3\"";
        // Each argument here is valid by itself; it is the combination that is refused.
        QTest::newRow("seed without demo") << QStringList { "init", "--db", db, "--seed", "2" }
                                           << "krd-db: --seed goes with --demo only";
        QTest::newRow("demo with migrate") << QStringList { "migrate", "--db", db, "--demo",
            "small" } << "krd-db: --demo goes with init only";
    }
    void badUsageIsExplained()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const KrdDbRun run = runKrdDb(arguments);
        QCOMPARE(run.err, message);
        QCOMPARE(run.exitCode, 2);
    }

    void secondInitFailsWithoutTouchingTheData()
    {
        const QString db = freshUrl(QStringLiteral("twice.db"));
        const KrdDbRun first = runKrdDb({ "init", "--db", db });
        QCOMPARE(first.exitCode, 0);
        // The shipped reports come with the schema, so migrate finds nothing to add.
        QVERIFY2(first.out.contains(QStringLiteral(
                     "Stored report added: KRD063 \"Consumo por filial e serviço\"")),
            qPrintable(first.out));
        // The arguments are valid, so the refusal has exit code 1, not the 2 of bad usage.
        const KrdDbRun second = runKrdDb({ "init", "--db", db, "--demo", "small" });
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(second.err,
            QStringLiteral("krd-db: the database already has a schema (version %1); init refused, "
                           "nothing was changed (use migrate to bring it up to date)")
                .arg(Schema::latestVersion()));
        // Comparing the whole output rules out a "Stored report added" line.
        QCOMPARE(runKrdDb({ "migrate", "--db", db }).out,
            QStringLiteral("Schema of %1 is up to date (version %2)")
                .arg(db)
                .arg(Schema::latestVersion()));
    }

    void unreachableDatabaseFails()
    {
        // SQLite creates a missing file but not a missing folder, so the open fails.
        const KrdDbRun run = runKrdDb({ "init", "--db", "sqlite:/nonexistent-folder/x.db" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QLatin1String(
                     "krd-db: cannot open database sqlite:/nonexistent-folder/x.db: ")),
            qPrintable(run.err));
    }

    void twoFreshSmallDatabasesHaveTheSameChecksum()
    {
        QStringList sums;
        for (const QString &name : { QStringLiteral("one.db"), QStringLiteral("two.db") }) {
            const QString db = freshUrl(name);
            // Both runs get the same scale and seed, so the file name is the one thing that
            // differs.
            const KrdDbRun init
                = runKrdDb({ "init", "--db", db, "--demo", "small", "--seed", "1" });
            QCOMPARE(init.exitCode, 0);
            QVERIFY2(init.out.contains(QLatin1String("Demo data \"small\" with seed 1 loaded in")),
                qPrintable(init.out));
            const KrdDbRun checksum = runKrdDb({ "checksum", "--db", db });
            QCOMPARE(checksum.exitCode, 0);
            sums << checksum.out;
        }
        QCOMPARE(sums.at(0), sums.at(1));
        // For the checksums to agree, the shared demo database has to hold the same data as a
        // small one made with seed 1.
        QSqlDatabase demo
            = DatabaseUrl::parse(TestDatabase::sharedDemoUrl()).open(QStringLiteral("demo"));
        const QString expected = DataChecksum::compute(demo);
        demo.close();
        // Qt wants no QSqlDatabase object left on a connection when it is removed, so the handle
        // is cleared before removeDatabase().
        demo = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("demo"));
        QCOMPARE(sums.at(0), expected);
    }
};

QTEST_GUILESS_MAIN(TestKrdDbTool)
#include "tst_KrdDbTool.moc"
