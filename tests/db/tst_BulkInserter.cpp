/*
 * Writes a thousand rows through the inserter and reads them back, then offers it a row that is
 * too short. The data tag steers each run: init() takes the engine from its first word and the
 * insert method from its ending, then creates the table T that the test fills. The expected values
 * are computed again from the row number when reading, so no copy of the input is kept.
 */
#include "db/BulkInserter.h"
#include "db/DbError.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Values travel bound (multi-row) or inside PostgreSQL array literals
// (unnest); either way every text must come back exactly as it went in.
class TestBulkInserter : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_fresh;
    BulkInserter::Method m_method = BulkInserter::Method::MultiRow;

    // The texts contain characters with a meaning in SQL or in an array literal: quotes,
    // backslashes, braces and commas. The word NULL and the null string stand side by side because
    // an unquoted NULL in an array literal is a null, so the two could be confused.
    static QStringList awkwardTexts()
    {
        return { QStringLiteral("Arroz à grega"), QStringLiteral("Pão d'água"),
            QStringLiteral("aspas \"duplas\""), QStringLiteral("barra \\ invertida\\"),
            QStringLiteral("{chaves},vírgula"), QStringLiteral("NULL"), QString(),
            QStringLiteral(" espaços "), QStringLiteral("'); DROP TABLE T; --") };
    }

private slots:
    void init()
    {
        // "postgresql unnest" gives the engine "postgresql" and ArrayUnnest. Each test in this
        // class therefore needs a data table, since without a tag there is no engine name.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString engine = tag.section(QLatin1Char(' '), 0, 0);
        m_method = tag.endsWith(QLatin1String("unnest")) ? BulkInserter::Method::ArrayUnnest
                                                         : BulkInserter::Method::MultiRow;
        m_fresh = std::make_unique<TestDatabase>(engine);
        KRD_REQUIRE_DATABASE(*m_fresh);
        QSqlQuery query(m_fresh->db());
        // Four decimals hold k / 8.0 exactly, for example 999 / 8 = 124.875, so the read-back can
        // be compared without a tolerance.
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(100),"
                           " N NUMERIC(15, 4), D DATE)")));
    }

    void cleanup() { m_fresh.reset(); }

    void rowsComeBackExactly_data()
    {
        QTest::addColumn<int>("rows");
        // SQLite has no unnest function, so the array method has a row for PostgreSQL alone.
        QTest::newRow("sqlite multi-row") << 1000;
        QTest::newRow("postgresql multi-row") << 1000;
        QTest::newRow("postgresql unnest") << 1000;
    }
    void rowsComeBackExactly()
    {
        QFETCH(int, rows);
        const QStringList texts = awkwardTexts();
        BulkInserter inserter(m_fresh->db(), QStringLiteral("T"),
            { { QStringLiteral("K"), BulkInserter::Type::Integer },
                { QStringLiteral("S"), BulkInserter::Type::Text },
                { QStringLiteral("N"), BulkInserter::Type::Decimal },
                { QStringLiteral("D"), BulkInserter::Type::Date } },
            m_method);
        for (int k = 0; k < rows; ++k) {
            const QString text = texts.at(k % texts.size());
            // A QVariant made from a null QString does not itself count as null in Qt 6, so the
            // null is built from the type.
            const QVariant value
                = text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
            inserter.add({ k, value, k / 8.0, QDate(2026, 3, 2).addDays(k % 40) });
        }
        // The count and the read-back wait for finish(), when no row can still be pending in the
        // inserter.
        inserter.finish();
        QCOMPARE(inserter.rowCount(), qint64(rows));

        QSqlQuery query(m_fresh->db());
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        QVERIFY(query.exec(QStringLiteral("SELECT K, S, N, D FROM T ORDER BY K")));
        int k = 0;
        for (; query.next(); ++k) {
            QCOMPARE(query.value(0).toInt(), k);
            const QString text = texts.at(k % texts.size());
            // Nullness is compared separately because a null and an empty text are equal as
            // QString.
            QCOMPARE(query.value(1).isNull(), text.isNull());
            QCOMPARE(query.value(1).toString(), text);
            QCOMPARE(query.value(2).toDouble(), k / 8.0);
            QCOMPARE(query.value(3).toDate(), QDate(2026, 3, 2).addDays(k % 40));
        }
        QCOMPARE(k, rows);
    }

    void rowOfTheWrongWidthIsRefused_data()
    {
        // The column has no use in the test; the table exists to supply the tag that init() reads.
        QTest::addColumn<int>("unused");
        QTest::newRow("sqlite multi-row") << 0;
    }
    void rowOfTheWrongWidthIsRefused()
    {
        BulkInserter inserter(m_fresh->db(), QStringLiteral("T"),
            { { QStringLiteral("K"), BulkInserter::Type::Integer },
                { QStringLiteral("S"), BulkInserter::Type::Text } },
            m_method);
        try {
            inserter.add({ 1 });
            QFAIL("a short row was accepted");
        } catch (const DbError &error) {
            QCOMPARE(error.message(), QStringLiteral("row for T has 1 values, expected 2"));
        }
    }
};

QTEST_GUILESS_MAIN(TestBulkInserter)
#include "tst_BulkInserter.moc"
