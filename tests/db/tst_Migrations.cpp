/*
 * Checks Migrations on a database of each engine: creating the schema, upgrading an older one, and
 * refusing a database in an unexpected state. A test brings the database to some state, calls
 * init() or migrate(), and then looks at the version, the tables or the rows. Refusals arrive as
 * DbError, which failureOf() turns into text to compare. The last test reads the list of
 * migrations alone and needs no database.
 */
#include "db/DbError.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class TestMigrations : public QObject
{
    Q_OBJECT

private:
    // A failed statement marks the test as failed but returns from this helper, not from the test
    // that called it.
    static void exec(QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery query(db);
        QVERIFY2(
            query.exec(sql), qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
    }

    // A failed query gives -1, so it cannot pass for the 0 of an empty table.
    static int count(QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // PostgreSQL folds unquoted names to lower case, so PRATO is listed as prato there.
    static bool hasTable(QSqlDatabase &db, const QString &table)
    {
        return db.tables().contains(table, Qt::CaseInsensitive);
    }

    // An empty string means that the action threw nothing. Exceptions other than DbError pass
    // through.
    static QString failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const DbError &error) {
            return error.message();
        }
        return QString();
    }

    QSqlDatabase &db() { return m_fresh->db(); }

    std::unique_ptr<TestDatabase> m_fresh;

private slots:
    // Data-driven tests run once per engine; each row gets an empty database.
    void init()
    {
        const QString engine = QString::fromLatin1(QTest::currentDataTag());
        // migrationsAreNumberedWithoutGaps() has no data rows, so its tag is empty and m_fresh
        // stays null.
        if (engine.isEmpty())
            return;
        m_fresh = std::make_unique<TestDatabase>(engine);
        KRD_REQUIRE_DATABASE(*m_fresh);
    }

    void cleanup() { m_fresh.reset(); }

    void initCreatesTheWholeSchema_data() { addEngineRows(); }
    void initCreatesTheWholeSchema()
    {
        QCOMPARE(Migrations::currentVersion(db()), 0);

        Migrations::init(db());

        QCOMPARE(Migrations::currentVersion(db()), Schema::latestVersion());
        for (const QString &table : Schema::allTables())
            QVERIFY2(hasTable(db(), table), qPrintable(table));
        // init() has to record a row for each migration, not just for the last version.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSAO")),
            int(Schema::migrations().size()));
        QCOMPARE(
            count(db(), QStringLiteral("SELECT COUNT(*) FROM CONTADOR WHERE NRULTIMO = 0")), 2);
    }

    void secondInitIsRefusedAndKeepsTheData_data() { addEngineRows(); }
    void secondInitIsRefusedAndKeepsTheData()
    {
        Migrations::init(db());
        exec(db(),
            QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDCNTRRESC, DTPROCESSO)"
                           " VALUES ('0001', 'Hospital São Lucas', 'N', '2026-03-02')"));

        QCOMPARE(failureOf([&] { Migrations::init(db()); }),
            QStringLiteral(
                "the database already has a schema (version %1); init refused, nothing was "
                "changed (use migrate to bring it up to date)")
                .arg(Schema::latestVersion()));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM FILIAL")), 1);
    }

    void initRefusesTablesWithoutVersion_data() { addEngineRows(); }
    void initRefusesTablesWithoutVersion()
    {
        // PRATO is a table of the schema, so finding it without SCHEMAVERSAO leaves the version of
        // the database unknown.
        exec(db(), QStringLiteral("CREATE TABLE PRATO (CDPRATO VARCHAR(10))"));

        QCOMPARE(failureOf([&] { Migrations::init(db()); }),
            QStringLiteral(
                "the database already holds table(s) PRATO without a schema version; init "
                "refused, nothing was changed"));
        QCOMPARE(failureOf([&] { Migrations::migrate(db()); }),
            QStringLiteral(
                "the database holds tables of ours without a schema version; migrate refused, "
                "nothing was changed"));
        QVERIFY(!hasTable(db(), QStringLiteral("SCHEMAVERSAO")));
    }

    void migrateBringsAnOlderSchemaUp_data() { addEngineRows(); }
    void migrateBringsAnOlderSchemaUp()
    {
        // migrate() returns the number of steps applied: 1 from empty to version 1, then the
        // latest version minus 1 for the rest (2 if the latest is 3), and 0 once nothing is left.
        QCOMPARE(Migrations::migrate(db(), 1), 1);
        QCOMPARE(Migrations::currentVersion(db()), 1);
        QVERIFY(!hasTable(db(), QStringLiteral("RELATORIO")));
        // Stored at version 1 to show that the upgrade keeps existing rows.
        exec(db(),
            QStringLiteral("INSERT INTO PRATO (CDPRATO, NMPRATO, CDFILAUXPRAT)"
                           " VALUES ('0080001', 'Carne assada', 'P')"));

        QCOMPARE(Migrations::migrate(db()), Schema::latestVersion() - 1);

        QCOMPARE(Migrations::currentVersion(db()), Schema::latestVersion());
        QVERIFY(hasTable(db(), QStringLiteral("RELATORIO")));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM PRATO")), 1);
        QCOMPARE(Migrations::migrate(db()), 0);
    }

    void failedMigrationKeepsTheLastCompleteVersion_data() { addEngineRows(); }
    void failedMigrationKeepsTheLastCompleteVersion()
    {
        Migrations::migrate(db(), 1);
        // A table in the way of version 2 makes its CREATE TABLE fail.
        exec(db(), QStringLiteral("CREATE TABLE RELATORIO (X INTEGER)"));

        const QString failure = failureOf([&] { Migrations::migrate(db()); });

        QVERIFY2(failure.startsWith(
                     QStringLiteral("migration to schema version 2 (stored reports) failed: ")),
            qPrintable(failure));
        QCOMPARE(Migrations::currentVersion(db()), 1);
        // RELATORIO exists either way because the test made it, so the check is for a column that
        // the real table would have.
        QVERIFY(!db().record(QStringLiteral("RELATORIO")).contains(QStringLiteral("CDCODREL")));
    }

    void migrateRefusesANewerDatabase_data() { addEngineRows(); }
    void migrateRefusesANewerDatabase()
    {
        Migrations::init(db());
        // One extra row is enough to make the database count as version 99.
        exec(db(),
            QStringLiteral("INSERT INTO SCHEMAVERSAO (NRVERSAO, DSVERSAO, DTAPLICACAO)"
                           " VALUES (99, 'from the future', CURRENT_TIMESTAMP)"));

        QCOMPARE(failureOf([&] { Migrations::migrate(db()); }),
            QStringLiteral(
                "the database has schema version 99, newer than this program knows (%1); "
                "use a newer krd-db")
                .arg(Schema::latestVersion()));
    }

    void migrationsAreNumberedWithoutGaps()
    {
        // Versions run 1, 2, 3 and so on in list order. The upgrade test relies on this when it
        // takes latestVersion() - 1 as a number of steps.
        int expected = 1;
        for (const Schema::Migration &migration : Schema::migrations())
            QCOMPARE(migration.version, expected++);
    }
};

QTEST_GUILESS_MAIN(TestMigrations)
#include "tst_Migrations.moc"
