/*
 * Tests the cache that keeps whole database tables in memory. A table is read when it is first
 * asked for and then served from memory until refresh names it; names outside a fixed set are
 * refused. Each test makes its own LocalCache on the connection that init opens, so it starts
 * empty and is gone before cleanup closes that connection.
 */
#include "host/LocalCache.h"
#include "tests/common/TestDatabase.h"

#include <QtTest>
#include <memory>

class tst_LocalCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void holdsEveryRowOfAKnownTable_data();
    void holdsEveryRowOfAKnownTable();
    void readOnFirstUseOnly();
    void unknownTableIsRefused_data();
    void unknownTableIsRefused();

private:
    // Looks the connection up by name on each call. A handle kept as a member would still be in
    // use when cleanup removes the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("cache")); }
    std::unique_ptr<TestDatabase> m_demo;
};

void tst_LocalCache::init()
{
    m_demo = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SmallDemo);
    KRD_REQUIRE_DATABASE(*m_demo);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cache"));
    db.setDatabaseName(m_demo->filePath());
    QVERIFY(db.open());
}

void tst_LocalCache::cleanup()
{
    db().close();
    QSqlDatabase::removeDatabase(QStringLiteral("cache"));
    m_demo.reset();
}

// The counts and first keys describe the small demo content, so adding rows there means changing
// them here. The key is the first column of the first row, which makes the row order part of the
// expectation.
void tst_LocalCache::holdsEveryRowOfAKnownTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstKey");
    QTest::newRow("FILIAL") << "FILIAL" << 5 << "0001";
    QTest::newRow("SERVICO") << "SERVICO" << 15 << "0001";
    QTest::newRow("GRUPFILI") << "GRUPFILI" << 10 << "0000000001";
    QTest::newRow("GRUPFILIITEM") << "GRUPFILIITEM" << 10 << "0000000001";
    QTest::newRow("FILIOPER") << "FILIOPER" << 9 << "NUTRI";
    QTest::newRow("PARAMGERAL") << "PARAMGERAL" << 4 << "DEMO_ESCALA";
    QTest::newRow("name in any letter case") << "filial" << 5 << "0001";
}

// The upper-case form identifies a table: asking for "filial" returns a table named FILIAL and
// marks FILIAL as cached.
void tst_LocalCache::holdsEveryRowOfAKnownTable()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(QString, firstKey);
    LocalCache cache(db());
    const CachedTable &table = cache.table(name);
    QCOMPARE(table.name, name.toUpper());
    QCOMPARE(table.rows.size(), rows);
    QCOMPARE(table.rows.first().first().toString(), firstKey);
    QVERIFY(cache.isCached(name.toUpper()));
}

// Branch 0005 has 3 of the 15 services. After they are deleted the cache still answers 15, and
// after the refresh 12. The lower-case name given to refresh must reach the same entry.
void tst_LocalCache::readOnFirstUseOnly()
{
    LocalCache cache(db());
    QVERIFY(!cache.isCached(QStringLiteral("SERVICO")));
    QCOMPARE(cache.table(QStringLiteral("SERVICO")).rows.size(), 15);
    // The menus of branch 0005 refer to its services: only the cache matters here.
    m_demo->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    m_demo->exec(QStringLiteral("DELETE FROM SERVICO WHERE CDFILIAL = '0005'"));
    QCOMPARE(cache.table(QStringLiteral("SERVICO")).rows.size(), 15);
    cache.refresh({ QStringLiteral("servico") });
    QCOMPARE(cache.table(QStringLiteral("SERVICO")).rows.size(), 12);
}

// The rows cover a name kept out because of what it holds, one that is simply unknown, and text
// that would do damage if it were pasted into a query.
void tst_LocalCache::unknownTableIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("table of credentials") << "OPERADOR";
    QTest::newRow("not a table") << "CLIENTE";
    QTest::newRow("SQL text") << "FILIAL; DROP TABLE FILIAL";
}

void tst_LocalCache::unknownTableIsRefused()
{
    QFETCH(QString, name);
    LocalCache cache(db());
    QVERIFY(!LocalCache::isKnown(name));
    const QString expected
        = QStringLiteral("A tabela \"%1\" não faz parte do cache local.").arg(name);
    // Both ways in must refuse with the same message. std::function gives the two lambdas a common
    // type, which the braced list needs.
    for (const auto &attempt : { std::function<void()>([&] { cache.table(name); }),
             std::function<void()>([&] { cache.refresh({ name }); }) }) {
        try {
            attempt();
            QFAIL("accepted");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), expected);
        }
    }
    // A refusal leaves the cache usable, and the 5 rows show that the DROP TABLE text was not
    // executed.
    QCOMPARE(cache.table(QStringLiteral("FILIAL")).rows.size(), 5);
}

QTEST_MAIN(tst_LocalCache)
#include "tst_LocalCache.moc"
