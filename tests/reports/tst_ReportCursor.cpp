/*
 * Runs ReportCursor on a new database for each data row, on the engine that the row's tag names.
 * init() creates the database, the test fills it if it needs rows and opens a cursor on a
 * one-query report, and cleanup() drops the database and checks that no cursor is still counted as
 * open. definition() and params() belong together: the values are looked up under the names that
 * definition() declares.
 */
#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportError.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

// The cursor over a report's first query on both engines: every row once and
// in order across PostgreSQL's fetch batches, the declared types bound as
// parameters, other statements on the connection while it is open, and
// clear errors.
class tst_ReportCursor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;

    // NRPEDIDO 1..count, DSNOME "nome N", DTPEDIDO from 2025-03-01, QTVALOR N / 4.
    void fill(int count)
    {
        m_database->exec(QStringLiteral("CREATE TABLE PEDIDO (NRPEDIDO INTEGER NOT NULL,"
                                        " DSNOME VARCHAR(20) NOT NULL, DTPEDIDO DATE NOT NULL,"
                                        " QTVALOR NUMERIC(15, 4) NOT NULL)"));
        // One transaction for all the inserts; thousands of separate commits would make each data
        // row slow.
        QVERIFY(m_database->db().transaction());
        // n % 28 keeps all dates within March 2025, so the date filter lets every row through.
        // Quarters are exact in binary, which lets the test compare doubles for equality.
        for (int n = 1; n <= count; ++n)
            m_database->exec(QStringLiteral("INSERT INTO PEDIDO VALUES (?, ?, ?, ?)"),
                { n, QStringLiteral("nome %1").arg(n),
                    QDate(2025, 3, 1).addDays(n % 28).toString(Qt::ISODate), n / 4.0 });
        QVERIFY(m_database->db().commit());
    }

    static ReportDefinition definition(const QString &sql)
    {
        ReportDefinition def = ReportDefinition::blank(QStringLiteral("Pedidos"));
        def.parameters = {
            { QStringLiteral("P_ATE"), ReportParamType::Integer, QString(), QString() },
            { QStringLiteral("P_MINIMO"), ReportParamType::Float, QString(), QString() },
            { QStringLiteral("P_DESDE"), ReportParamType::Date, QString(), QString() },
            { QStringLiteral("P_NOME"), ReportParamType::String, QString(), QString() },
        };
        // The second text is left blank, so PostgreSQL falls back to the first and both engines
        // run the same SQL.
        def.queries = { { QStringLiteral("main"), sql, QString() } };
        return def;
    }

    // Values are given as typed on a screen, with decimal comma and day-first date. Only P_ATE and
    // P_MINIMO narrow the result: 0,5 drops row 1 (0.25) and keeps row 2 (0.5), while the date and
    // the name pattern match every row.
    static TParams params(const ReportDefinition &def, const QString &until)
    {
        TParams values = def.declaredParams();
        values.ParamByName(QStringLiteral("P_ATE")).SetAsString(until);
        values.ParamByName(QStringLiteral("P_MINIMO")).SetAsString(QStringLiteral("0,5"));
        values.ParamByName(QStringLiteral("P_DESDE")).SetAsString(QStringLiteral("01/03/2025"));
        values.ParamByName(QStringLiteral("P_NOME")).SetAsString(QStringLiteral("nome%"));
        return values;
    }

private slots:
    void init()
    {
        // The tag names the engine first.
        const QString engine
            = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
        m_database = std::make_unique<TestDatabase>(engine);
        KRD_REQUIRE_DATABASE(*m_database);
    }
    void cleanup()
    {
        m_database.reset();
        // A test's cursor is a local variable, destroyed before cleanup() runs, so a count above
        // zero means one wasn't released.
        QCOMPARE(ReportCursor::openCount(), 0);
    }

    // 127, 128 and 129 rows end in, at and past PostgreSQL's first batch;
    // 2 500 cross the later ones.
    void everyRowOnceInOrder_data()
    {
        QTest::addColumn<int>("rows");
        for (const QString engine : { QStringLiteral("sqlite"), QStringLiteral("postgresql") }) {
            for (int rows : { 0, 127, 128, 129, 2176, 2500 })
                QTest::addRow("%s %d rows", qPrintable(engine), rows) << rows;
        }
    }
    void everyRowOnceInOrder()
    {
        QFETCH(int, rows);
        // More rows than the largest limit of 2501, so it is the bound P_ATE that ends the result
        // and not the end of the table.
        fill(2600);
        // One placeholder twice; a statement that ends in ";".
        const ReportDefinition def = definition(QStringLiteral(
            "SELECT NRPEDIDO, DSNOME, QTVALOR FROM PEDIDO"
            " WHERE NRPEDIDO <= :P_ATE AND QTVALOR >= :P_MINIMO AND DTPEDIDO >= :P_DESDE"
            "   AND DSNOME LIKE :P_NOME AND (NRPEDIDO > 1 OR NRPEDIDO <= :P_ATE)"
            " ORDER BY NRPEDIDO DESC;"));
        // The limit is one higher than the wanted count because row 1 is filtered out: 127 rows
        // need P_ATE = 128 and run from 128 down to 2. For 0 rows the limit is 1 and nothing is
        // left.
        ReportCursor cursor(def, params(def, QString::number(rows + 1)), m_database->db());
        // The names are known before the first next(). They are expected in upper case on both
        // engines, although PostgreSQL folds unquoted names to lower case.
        QCOMPARE(cursor.fields(), QStringList({ "NRPEDIDO", "DSNOME", "QTVALOR" }));
        // Another statement on the report's connection while the cursor is open.
        QSqlQuery other(m_database->db());
        QVERIFY(other.exec(QStringLiteral("SELECT COUNT(*) FROM PEDIDO")) && other.next());
        QCOMPARE(other.value(0).toInt(), 2600);
        QVariantList row;
        // NRPEDIDO 1 has QTVALOR 0.25, under the minimum.
        for (int expected = rows + 1; expected >= 2; --expected) {
            QVERIFY2(cursor.next(row), qPrintable(QString::number(expected)));
            QCOMPARE(row.at(0).toInt(), expected);
            QCOMPARE(row.at(1).toString(), QStringLiteral("nome %1").arg(expected));
            QCOMPARE(row.at(2).toDouble(), expected / 4.0);
        }
        QVERIFY(!cursor.next(row));
        // Asked again past the end, the cursor must go on answering false; rowsRead() below must
        // not count these calls.
        QVERIFY(!cursor.next(row));
        QCOMPARE(cursor.rowsRead(), qint64(rows));
    }

    void failingQueryNamesItself_data() { addEngineRows(); }
    void failingQueryNamesItself()
    {
        const ReportDefinition def
            = definition(QStringLiteral("SELECT NRPEDIDO FROM TABELA_QUE_NAO_EXISTE"));
        try {
            // Only the constructor stands in the try block, so the query has to fail there and not
            // at the first next().
            ReportCursor cursor(def, def.declaredParams(), m_database->db());
            QFAIL("no error");
        } catch (const ReportError &error) {
            // Only the start is compared, as the rest is the engine's own error text.
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("A consulta \"main\" do relatório falhou: ")),
                qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ReportCursor)
#include "tst_ReportCursor.moc"
