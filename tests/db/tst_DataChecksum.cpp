/*
 * Computes a checksum over the demo data and checks which changes move it and which do not. Each
 * test works on a copy of the shared demo database, opened in init() and released in cleanup(), so
 * the statements run here do not reach the data that other tests read. Databases other than the
 * copy go through checksumOf(), which opens a connection of its own for a single computation.
 */
#include "db/DataChecksum.h"
#include "db/DbError.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestDatabase.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TestDataChecksum : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_copy;

    // The inner block destroys the handle before removeDatabase(), which Qt requires of a
    // connection that is no longer in use. If compute() throws, the removal is skipped and falls
    // to the caller.
    static QString checksumOf(const QString &url, const QString &connection)
    {
        QString sum;
        {
            QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
            sum = DataChecksum::compute(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return sum;
    }

private slots:
    void init()
    {
        m_copy = DatabaseUrl::parse(
            TestDatabase::copySharedDemo(m_dir.filePath(QStringLiteral("copy.db"))))
                     .open(QStringLiteral("copy"));
    }

    void cleanup()
    {
        m_copy.close();
        // The member is a handle too and has to be emptied before the connection can be removed.
        m_copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    }

    void isAHexSha256()
    {
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(DataChecksum::compute(m_copy))
                    .hasMatch());
    }

    void changesWithEveryReferenceValue_data()
    {
        QTest::addColumn<QString>("change");
        // The smallest change in the table: a thousandth added to a quantity must not be lost to
        // rounding before the hash.
        QTest::newRow("quantity of a recipe")
            << "UPDATE FICHATEC SET QTPORCAO = QTPORCAO + 0.001 WHERE CDPRATO = '0080001'";
        QTest::newRow("name of a branch")
            << "UPDATE FILIAL SET NMFILIAL = 'Hospital São Lucas II' WHERE CDFILIAL = '0001'";
        QTest::newRow("planned portions") << "UPDATE CARDAPIO SET QTREFEICAO = QTREFEICAO + 1"
                                             " WHERE CDFILIAL = '0002' AND CDSERVFILI = 'JAN'";
        QTest::newRow("a value made null")
            << "UPDATE PRODUTO SET SGUNIDADE = NULL WHERE CDPRODUTO = '000003'";
        QTest::newRow("a row removed") << "DELETE FROM CONSFIXO WHERE CDFILIAL = '0005'";
        QTest::newRow("a processing date")
            << "UPDATE FILIAL SET DTPROCESSO = '2026-03-09' WHERE CDFILIAL = '0003'";
    }
    void changesWithEveryReferenceValue()
    {
        QFETCH(QString, change);
        const QString before = DataChecksum::compute(m_copy);
        QSqlQuery query(m_copy);
        QVERIFY2(query.exec(change), qPrintable(query.lastError().text()));
        // A condition that matches no row would leave the checksum equal and blame the wrong code,
        // so the statement must have changed something.
        QVERIFY(query.numRowsAffected() > 0);
        QVERIFY(DataChecksum::compute(m_copy) != before);
    }

    void ignoresWorkTables()
    {
        const QString before = DataChecksum::compute(m_copy);
        QSqlQuery query(m_copy);
        QVERIFY(query.exec(QStringLiteral(
            "INSERT INTO CONSPLAN (NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO,"
            " CDPRODUTO, QTCONSUMO) VALUES (1, '0001', 'C', '0080001', '000003', 2.5)")));
        // CONSPLAN and CONTADOR lie outside the checksum, so neither a new plan row nor a counter
        // moved to 7 may show in it.
        QVERIFY(query.exec(QStringLiteral("UPDATE CONTADOR SET NRULTIMO = 7")));
        QCOMPARE(DataChecksum::compute(m_copy), before);
    }

    void sameDataGivesTheSameChecksumOnBothEngines()
    {
        // The same demo content is loaded into PostgreSQL, while m_copy is SQLite. Differences in
        // how the two engines hand back a value must not reach the hash.
        TestDatabase pg(QStringLiteral("postgresql"), TestDatabase::Content::SmallDemo);
        KRD_REQUIRE_DATABASE(pg);
        QCOMPARE(checksumOf(pg.url(), QStringLiteral("pg")), DataChecksum::compute(m_copy));
    }

    void databaseWithoutSchemaIsAnError()
    {
        // SQLite creates the missing file on opening, which gives a valid database without tables.
        const QString url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("empty.db"));
        try {
            checksumOf(url, QStringLiteral("empty"));
            QFAIL("a checksum of nothing");
        } catch (const DbError &error) {
            // The exception left checksumOf() before its own removal. Unwinding has already
            // destroyed the handle there, so the connection can be removed here.
            QSqlDatabase::removeDatabase(QStringLiteral("empty"));
            QCOMPARE(
                error.message(), QStringLiteral("the database has no schema: nothing to checksum"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDataChecksum)
#include "tst_DataChecksum.moc"
