/*
 * Takes numbers from the named counters and checks the order in which they are handed out. Each
 * run gets a new database with the schema applied by init(), so counting starts at 1 whatever the
 * other tests took. The engine name is the whole data tag here, which is why each test has engine
 * rows.
 */
#include "db/Counters.h"
#include "db/DbError.h"
#include "db/Migrations.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QTest>

class TestCounters : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_fresh;

private slots:
    void init()
    {
        const QString engine = QString::fromLatin1(QTest::currentDataTag());
        m_fresh = std::make_unique<TestDatabase>(engine);
        KRD_REQUIRE_DATABASE(*m_fresh);
        Migrations::init(m_fresh->db());
    }

    void cleanup() { m_fresh.reset(); }

    void countersCountUpIndependently_data() { addEngineRows(); }
    void countersCountUpIndependently()
    {
        QSqlDatabase &db = m_fresh->db();
        QCOMPARE(Counters::takeNext(db, Counters::consPlan), 1);
        QCOMPARE(Counters::takeNext(db, Counters::consPlan), 2);
        // Taken between two numbers of the other counter: it starts at 1 itself and leaves
        // consPlan to go on from 2 to 3.
        QCOMPARE(Counters::takeNext(db, Counters::listaProd), 1);
        QCOMPARE(Counters::takeNext(db, Counters::consPlan), 3);
    }

    void numberOfARolledBackTransactionIsTakenAgain_data() { addEngineRows(); }
    void numberOfARolledBackTransactionIsTakenAgain()
    {
        QSqlDatabase &db = m_fresh->db();
        QVERIFY(db.transaction());
        // The number is taken inside the caller's transaction, so the rollback undoes the step too
        // and 1 is given out again instead of leaving a gap.
        QCOMPARE(Counters::takeNext(db, Counters::consPlan), 1);
        QVERIFY(db.rollback());
        QCOMPARE(Counters::takeNext(db, Counters::consPlan), 1);
    }

    void unknownCounterIsAnError_data() { addEngineRows(); }
    void unknownCounterIsAnError()
    {
        try {
            Counters::takeNext(m_fresh->db(), "NRINEXISTENTE");
            QFAIL("no error for an unknown counter");
        } catch (const DbError &error) {
            QCOMPARE(error.message(),
                QStringLiteral("counter NRINEXISTENTE is missing from table CONTADOR"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCounters)
#include "tst_Counters.moc"
