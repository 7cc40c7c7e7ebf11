#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportDesignerFieldList.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportStore.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"
#include "tests/reports/ReportFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Runs every test on SQLite and, when the run has one, on PostgreSQL.
class tst_ReportStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void listsNewestVersionOfEachName();
    void saveAddsVersionAndLoadTakesNewest();
    void outsideTextIsStoredVerbatim();
    void blankNameIsRefused();
    void missingReportIsNamed();
    void versionsAreNumberedPerReportWithTheirOperator();
    void migrationNumbersTheVersionsAlreadyStored();
    void everyStoredReportPreparesOnThisEngine();

private:
    int rowCount(const QString &where = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_pg;
    QSqlDatabase m_db;
};

void tst_ReportStore::initTestCase_data()
{
    addEngineRows();
}

void tst_ReportStore::init()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine == QLatin1String("postgresql")) {
        m_pg = std::make_unique<TestDatabase>(engine, TestDatabase::Content::Schema);
        KRD_REQUIRE_DATABASE(*m_pg);
        m_db = DatabaseUrl::parse(m_pg->url()).open(QStringLiteral("store"));
    } else {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = ReportFixture::openSqlite(
            m_dir->filePath(QStringLiteral("store.db")), QStringLiteral("store"));
        // The SQLite file starts out in a new directory, so its tables are created here; the
        // PostgreSQL branch asks TestDatabase for Content::Schema instead.
        Migrations::init(m_db);
    }
}

void tst_ReportStore::cleanup()
{
    // The handle is still invalid if init() stopped before opening a connection.
    if (m_db.isValid())
        m_db.close();
    // Qt wants no live handle on a connection when it is removed, so the member is replaced with
    // an empty one first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("store"));
    // The backing storage goes last, once the connection to it is gone. The pointer this engine
    // did not use is null, and resetting it does nothing.
    m_pg.reset();
    m_dir.reset();
}

int tst_ReportStore::rowCount(const QString &where)
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("SELECT COUNT(*) FROM RELATORIO ") + where);
    // A failed query has no row either and gives -1, so it can't pass for an empty table.
    return query.next() ? query.value(0).toInt() : -1;
}

void tst_ReportStore::listsNewestVersionOfEachName()
{
    ReportStore store(m_db);
    const qint64 b1 = store.save(QStringLiteral("KRD063"), QStringLiteral("B"),
        ReportDefinition::blank(QStringLiteral("b1")));
    const qint64 a = store.save(QStringLiteral("KRD063"), QStringLiteral("A"),
        ReportDefinition::blank(QStringLiteral("a")));
    // B is saved before and after A, so neither insertion order nor a list of every version would
    // give the expected A, B with the id of b2.
    const qint64 b2 = store.save(QStringLiteral("KRD063"), QStringLiteral("B"),
        ReportDefinition::blank(QStringLiteral("b2")));
    store.save(QStringLiteral("KRD099"), QStringLiteral("C"),
        ReportDefinition::blank(QStringLiteral("c")));

    const QList<StoredReport> list = store.list(QStringLiteral("KRD063"));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).name, QStringLiteral("A"));
    QCOMPARE(list.at(0).id, a);
    QCOMPARE(list.at(1).name, QStringLiteral("B"));
    QCOMPARE(list.at(1).id, b2);
    QVERIFY(b2 > b1);
    QVERIFY(list.at(1).changedAt.isValid());
    QCOMPARE(store.names(QStringLiteral("KRD099")), QStringList { "C" });
    QVERIFY(store.names(QStringLiteral("KRD000")).isEmpty());
}

void tst_ReportStore::saveAddsVersionAndLoadTakesNewest()
{
    ReportStore store(m_db);
    const qint64 first = store.save(QStringLiteral("KRD063"), QStringLiteral(" Mensal "),
        ReportDefinition::blank(QStringLiteral("primeira")));
    store.save(QStringLiteral("KRD063"), QStringLiteral("Mensal"),
        ReportDefinition::blank(QStringLiteral("segunda")));

    QCOMPARE(rowCount(), 2); // the older version is kept
    QCOMPARE(store.load(QStringLiteral("KRD063"), QStringLiteral("Mensal")).title,
        QStringLiteral("segunda"));
    // The id returned by the first save still reaches the older definition, though loading by name
    // now gives the newer one.
    QCOMPARE(store.loadVersion(first).title, QStringLiteral("primeira"));
}

void tst_ReportStore::outsideTextIsStoredVerbatim()
{
    // Pasted into an SQL string, this quote would end the literal and the rest would run as a
    // statement. "Outro" is saved first so that there is a row to lose, and the count of 2 shows
    // that it survived.
    const QString name = QStringLiteral("x'); DELETE FROM RELATORIO; --");
    ReportDefinition def = ReportDefinition::blank(QStringLiteral("O'Brien \"aspas\""));
    ReportStore store(m_db);
    store.save(QStringLiteral("KRD063"), QStringLiteral("Outro"),
        ReportDefinition::blank(QStringLiteral("o")));
    store.save(QStringLiteral("KRD063"), name, def);

    QCOMPARE(rowCount(), 2);
    QCOMPARE(store.names(QStringLiteral("KRD063")), QStringList({ "Outro", name }));
    QCOMPARE(store.load(QStringLiteral("KRD063"), name).title, def.title);
    // As pasted SQL this code would make the condition true for every row; taken as a plain value
    // it matches none.
    QCOMPARE(store.names(QStringLiteral("' OR '1'='1")), QStringList());
}

void tst_ReportStore::blankNameIsRefused()
{
    ReportStore store(m_db);
    try {
        store.save(QStringLiteral("KRD063"), QStringLiteral("   "),
            ReportDefinition::blank(QStringLiteral("t")));
        QFAIL("a blank name should be refused");
    } catch (const ReportError &error) {
        QCOMPARE(error.message(), QStringLiteral("Informe o nome do relatório."));
    }
    // The refusal must also leave nothing behind in the table.
    QCOMPARE(rowCount(), 0);
}

void tst_ReportStore::missingReportIsNamed()
{
    try {
        ReportStore(m_db).load(QStringLiteral("KRD063"), QStringLiteral("Inexistente"));
        QFAIL("loading should fail");
    } catch (const ReportError &error) {
        QCOMPARE(error.message(),
            QStringLiteral("O relatório \"Inexistente\" (KRD063) não está cadastrado."));
    }
}

void tst_ReportStore::versionsAreNumberedPerReportWithTheirOperator()
{
    ReportStore store(m_db);
    const ReportDefinition def = ReportDefinition::blank(QStringLiteral("t"));
    QCOMPARE(store
                 .saveVersion(
                     QStringLiteral("KRD063"), QStringLiteral("A"), def, QStringLiteral("SUPERV"))
                 .version,
        1);
    QCOMPARE(
        store.saveVersion(QStringLiteral("KRD063"), QStringLiteral("B"), def, QString()).version,
        1);
    const StoredReport second = store.saveVersion(
        QStringLiteral("KRD063"), QStringLiteral(" A "), def, QStringLiteral("0001"));
    QCOMPARE(second.version, 2);
    QCOMPARE(
        store.saveVersion(QStringLiteral("KRD099"), QStringLiteral("A"), def, QString()).version,
        1);

    const QList<StoredReport> versions
        = store.versions(QStringLiteral("KRD063"), QStringLiteral("A"));
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions.at(0).id, second.id);
    QCOMPARE(versions.at(0).version, 2);
    QCOMPARE(versions.at(0).operatorCode, QStringLiteral("0001"));
    QCOMPARE(versions.at(1).version, 1);
    QCOMPARE(versions.at(1).operatorCode, QStringLiteral("SUPERV"));
    QVERIFY(versions.at(1).changedAt.isValid());
    QCOMPARE(store.list(QStringLiteral("KRD063")).first().version, 2); // the newest of A
    QCOMPARE(store.versions(QStringLiteral("KRD063"), QStringLiteral("B")).first().operatorCode,
        QString());
}

// Versions stored before the numbers existed are numbered by the migration
// in the order they were saved, per report.
void tst_ReportStore::migrationNumbersTheVersionsAlreadyStored()
{
    QFETCH_GLOBAL(QString, engine);
    const QString connection = QStringLiteral("older");
    std::unique_ptr<TestDatabase> pg;
    QTemporaryDir dir;
    {
        QSqlDatabase db;
        if (engine == QLatin1String("postgresql")) {
            pg = std::make_unique<TestDatabase>(engine, TestDatabase::Content::Empty);
            db = DatabaseUrl::parse(pg->url()).open(connection);
        } else {
            db = ReportFixture::openSqlite(dir.filePath(QStringLiteral("older.db")), connection);
        }
        const int numbered = Schema::latestVersion();
        Migrations::migrate(db, 9); // the schema before the numbers
        const auto insert = [&](int id, const QString &name, const QString &changed) {
            QSqlQuery query(db);
            query.prepare(
                QStringLiteral("INSERT INTO RELATORIO (CDRELATORIO, CDCODREL, NMRELATORIO,"
                               " DSDEFINICAO, DTALTERACAO) VALUES (?, 'KRD063', ?, '{}', ?)"));
            query.addBindValue(id);
            query.addBindValue(name);
            query.addBindValue(QDateTime::fromString(changed, Qt::ISODate));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        };
        insert(1, QStringLiteral("A"), QStringLiteral("2026-01-02T10:00:00"));
        insert(2, QStringLiteral("A"), QStringLiteral("2026-01-01T10:00:00"));
        insert(3, QStringLiteral("B"), QStringLiteral("2026-01-01T10:00:00"));
        insert(4, QStringLiteral("A"), QStringLiteral("2026-01-02T10:00:00"));
        Migrations::migrate(db);
        QCOMPARE(Migrations::currentVersion(db), numbered);
        QSqlQuery query(db);
        QVERIFY(
            query.exec(QStringLiteral("SELECT CDRELATORIO, NRVERSAO FROM RELATORIO ORDER BY 1")));
        QList<int> numbers;
        while (query.next())
            numbers.append(query.value(1).toInt());
        QCOMPARE(numbers, QList<int>({ 2, 1, 1, 3 }));
        query.finish();
        QCOMPARE(ReportStore(db)
                     .saveVersion(QStringLiteral("KRD063"), QStringLiteral("A"),
                         ReportDefinition::blank(QStringLiteral("t")), QString())
                     .version,
            4);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Each stored report's first query, prepared on this engine as the designer
// does before it saves, returns every field its layout names.
void tst_ReportStore::everyStoredReportPreparesOnThisEngine()
{
    installDemoReports(m_db);
    const QList<StoredReport> reports = ReportStore(m_db).list(QStringLiteral("KRD063"));
    QVERIFY(reports.size() >= 4);
    for (const StoredReport &report : reports) {
        const ReportDefinition def = ReportStore(m_db).loadVersion(report.id);
        QStringList names;
        try {
            for (const ReportDesignerFieldList::Field &field :
                ReportDesignerFieldList::fieldsOf(def, m_db))
                names.append(field.name);
        } catch (const ReportError &error) {
            QFAIL(qPrintable(report.name + QStringLiteral(": ") + error.message()));
        }
        QStringList named;
        for (const ReportColumn &column : def.columns)
            named << column.field;
        for (const ReportGroup &group : def.groups)
            named << group.field;
        for (const QString &field : std::as_const(named))
            QVERIFY2(names.contains(field), qPrintable(report.name + QStringLiteral(": ") + field));
    }
}

QTEST_GUILESS_MAIN(tst_ReportStore)
#include "tst_ReportStore.moc"
