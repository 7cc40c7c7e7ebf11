#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportRunControl.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

// The cursor over a report's first query on both engines: every row once and
// in order across PostgreSQL's fetch batches, the declared types bound as
// parameters, other statements on the connection while it is open, clear
// errors, and a query that gives no row: the caller's thread keeps its events
// going while it waits, Esc stops the query on the server, and the wait limit
// fails it with a message.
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

    // A query that gives no row until stopped: on PostgreSQL it waits for the
    // lock on PEDIDO that `locker` holds; on SQLite it counts to 10^12.
    ReportDefinition slowQuery(QSqlDatabase *locker)
    {
        if (!m_database->isPostgres())
            return definition(QStringLiteral(
                "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C"
                " WHERE X < 1000000000000) SELECT X AS NRPEDIDO FROM C WHERE X < 0"));
        *locker = QSqlDatabase::cloneDatabase(m_database->db(), QStringLiteral("locker"));
        if (!locker->open() || !locker->transaction()
            || !QSqlQuery(*locker).exec(
                QStringLiteral("LOCK TABLE PEDIDO IN ACCESS EXCLUSIVE MODE")))
            qFatal("cannot lock PEDIDO: %s", qPrintable(locker->lastError().text()));
        return definition(QStringLiteral("SELECT NRPEDIDO FROM PEDIDO"));
    }

    static void releaseLocker(QSqlDatabase &locker)
    {
        if (!locker.isValid())
            return;
        locker.rollback();
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

    // Backends of the test's database that wait for a lock.
    int waitingForLocks()
    {
        QSqlQuery query(m_database->db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity"
                                       " WHERE datname = current_database()"
                                       "   AND wait_event_type = 'Lock'"))
            || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // Whether opening a cursor over `def` ends in ReportCancelled.
    bool openingIsCancelled(const ReportDefinition &def, ReportRunControl &control)
    {
        try {
            ReportCursor cursor(def, def.declaredParams(), m_database->db(), &control);
        } catch (const ReportCancelled &) {
            return true;
        }
        return false;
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
        for (const QString &engine : { QStringLiteral("sqlite"), QStringLiteral("postgresql") }) {
            for (int rows : { 0, 127, 128, 129, 2176, 2500 })
                QTest::addRow("%s %d rows", qPrintable(engine), rows) << rows;
        }
    }
    void everyRowOnceInOrder()
    {
        QFETCH(int, rows);
        fill(2600);
        // One placeholder twice; a statement that ends in ";".
        const ReportDefinition def = definition(QStringLiteral(
            "SELECT NRPEDIDO, DSNOME, QTVALOR FROM PEDIDO"
            " WHERE NRPEDIDO <= :P_ATE AND QTVALOR >= :P_MINIMO AND DTPEDIDO >= :P_DESDE"
            "   AND DSNOME LIKE :P_NOME AND (NRPEDIDO > 1 OR NRPEDIDO <= :P_ATE)"
            " ORDER BY NRPEDIDO DESC;"));
        ReportCursor cursor(def, params(def, QString::number(rows + 1)), m_database->db());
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

    // A box like the report's progress box: Esc rejects it, which cancels
    // the run. The first progress step of the wait presses Esc on it (a real
    // key event, delivered while the caller processes events in the wait).
    void escStopsSlowQueryOnTheServer_data() { addEngineRows(); }
    void escStopsSlowQueryOnTheServer()
    {
        fill(10);
        QSqlDatabase locker;
        const ReportDefinition def = slowQuery(&locker);
        QDialog box;
        box.show();
        ReportRunControl control;
        connect(&box, &QDialog::rejected, &box, [&control] { control.cancel(); });
        int steps = 0;
        control.setProgressCallback([&](const ReportProgress &progress) {
            QCOMPARE(progress.stage, ReportProgress::Stage::Reading);
            if (steps++ == 0)
                QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
            QCoreApplication::processEvents();
        });
        QVERIFY(openingIsCancelled(def, control));
        QVERIFY(steps >= 1);
        QVERIFY(!box.isVisible());
        // The query stopped on the server before the cursor let go of it.
        if (m_database->isPostgres())
            QCOMPARE(waitingForLocks(), 0);
        releaseLocker(locker);
    }

    // A wait for rows later in a run (its layout or its file reported
    // already) keeps the progress callback going in that stage, and a cancel
    // from it stops the query.
    void waitInALaterStageKeepsTheCallbackGoing_data() { addEngineRows(); }
    void waitInALaterStageKeepsTheCallbackGoing()
    {
        fill(10);
        QSqlDatabase locker;
        const ReportDefinition def = slowQuery(&locker);
        ReportRunControl control;
        QList<ReportProgress::Stage> stages;
        control.setProgressCallback([&](const ReportProgress &progress) {
            stages << progress.stage;
            if (stages.size() == 3)
                control.cancel();
        });
        control.step(ReportProgress::Stage::Writing, 0);
        QVERIFY(openingIsCancelled(def, control));
        QCOMPARE(stages, QList<ReportProgress::Stage>(3, ReportProgress::Stage::Writing));
        if (m_database->isPostgres())
            QCOMPARE(waitingForLocks(), 0);
        releaseLocker(locker);
    }

    void waitLimitFailsSlowQuery_data() { addEngineRows(); }
    void waitLimitFailsSlowQuery()
    {
        fill(10);
        QSqlDatabase locker;
        const ReportDefinition def = slowQuery(&locker);
        const int limit = ReportCursor::waitLimit();
        ReportCursor::setWaitLimit(300);
        const auto restore = qScopeGuard([limit] { ReportCursor::setWaitLimit(limit); });
        try {
            ReportCursor cursor(def, def.declaredParams(), m_database->db());
            QFAIL("no error");
        } catch (const ReportError &error) {
            QCOMPARE(error.message(),
                QStringLiteral("A consulta \"main\" do relatório não trouxe dados em 0,3 s e foi "
                               "interrompida. Tente de novo em instantes ou com menos dados; se "
                               "persistir, avise o suporte."));
        }
        if (m_database->isPostgres())
            QCOMPARE(waitingForLocks(), 0);
        releaseLocker(locker);
    }
};

QTEST_MAIN(tst_ReportCursor)
#include "tst_ReportCursor.moc"
