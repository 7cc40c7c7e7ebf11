#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"
#include "server/rdmPesqConsProd/PlanDatabase.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The add calls of a row must follow this order, since values are matched to columns by position.
const QStringList planColumns { "NRCONSPLAN", "CDFILIAL", "IDTIPOCONS", "CDPRATO", "CDPRODUTO",
    "QTCONSUMO" };

// Returns the first column of the first row. An SQL error or an empty result ends the run, so the
// checks never compare an invalid value.
QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query.value(0);
}

} // namespace

// Bulk writes and reads of the plan through each engine's own client library,
// on a real SQLite file and the run's PostgreSQL server: rows beyond one
// statement or one COPY chunk, texts that need escaping, exact quantities,
// and a writer abandoned halfway, after which the connection still works;
// a running statement stopped from another thread.
class tst_PlanRowWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void writesRowsOfManyBatches();
    void valuesComeBackUnchanged_data();
    void valuesComeBackUnchanged();
    void abandonedWriterWritesNothing();
    void rowWithTooFewValuesIsRefused();
    void interruptStopsARunningStatement();

private:
    // Looked up by name on each call instead of kept as a member, because a QSqlDatabase copy
    // still alive in cleanup would make removeDatabase warn that the connection is in use.
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection); }
    // Writes `rows` rows of plan `plan` whose quantity is the row's number.
    void writePlan(PlanDatabase &database, qint64 plan, int rows);

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_written;
    QString m_connection = QStringLiteral("plan-row-writer");
    std::unique_ptr<PlanDatabase> m_database;
};

void tst_PlanRowWriter::initTestCase_data()
{
    addEngineRows();
}

void tst_PlanRowWriter::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_written = std::make_unique<TestDatabase>(engine, TestDatabase::Content::Schema);
    KRD_REQUIRE_DATABASE(*m_written);
    QSqlDatabase opened = DatabaseUrl::parse(m_written->url()).open(m_connection);
    m_database = PlanDatabase::forConnection(opened);
}

void tst_PlanRowWriter::cleanup()
{
    // Taken down in the reverse order of init: first the object working on the connection, then
    // the connection, and last the database behind it.
    m_database.reset();
    // The false keeps the lookup from opening the connection again. The temporary handle is gone
    // at the end of the statement, before the name is removed.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_written.reset();
}

void tst_PlanRowWriter::writePlan(PlanDatabase &database, qint64 plan, int rows)
{
    static const std::string branches[] = { "0001", "0002", "0003" };
    // Declared before the writer, so on every way out the writer is destroyed first and the
    // transaction after it.
    PlanDatabase::Transaction transaction(database, PlanDatabase::Mode::Writing);
    const std::unique_ptr<PlanRowWriter> writer
        = database.writer(QStringLiteral("CONSPLAN"), planColumns);
    // All product texts exist before the first row and outlive finish(), so the write does not
    // depend on when the writer reads them.
    std::vector<std::string> products;
    products.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        products.push_back(std::to_string(100000 + i));
    for (int i = 0; i < rows; ++i) {
        writer->addInteger(plan);
        writer->addText(branches[i % 3]);
        writer->addText("C");
        writer->addText("0010001");
        writer->addText(products[size_t(i)]);
        // The quantity is in ten-thousandths, so row 15 stores 0.0015.
        writer->addQuantity(i);
        writer->endRow();
    }
    // Finishing before the commit puts the last, partly filled batch into the same transaction.
    writer->finish();
    // A mismatch returns from this helper only, before the commit. The calling test goes on, and
    // its own counts then fail too.
    QCOMPARE(writer->rowCount(), qint64(rows));
    transaction.commit();
}

void tst_PlanRowWriter::writesRowsOfManyBatches()
{
    // 20 011 rows: hundreds of SQLite statements and a partial last one,
    // several COPY chunks on PostgreSQL.
    constexpr int rows = 20011;
    // For 20011 rows the sum checked below is 20011 * 20010 / 2 = 200210055 ten-thousandths.
    writePlan(*m_database, 7, rows);
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = 7")).toInt(),
        rows);
    // Together with the plain count this rules out a lost batch hidden by another one written
    // twice.
    QCOMPARE(
        scalar(db(),
            QStringLiteral("SELECT COUNT(DISTINCT CDPRODUTO) FROM CONSPLAN WHERE NRCONSPLAN = 7"))
            .toInt(),
        rows);
    // Quantities 0, 0.0001, ..., 2.0010: their sum is n(n-1)/2 ten-thousandths.
    QCOMPARE(scalar(db(),
                 QStringLiteral("SELECT CAST(ROUND(SUM(QTCONSUMO) * 10000, 0) AS BIGINT)"
                                " FROM CONSPLAN WHERE NRCONSPLAN = 7"))
                 .toLongLong(),
        qint64(rows) * (rows - 1) / 2);
    // Product 120008 belongs to row 20008, and 20008 % 3 is 1, which picks the second branch.
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT CDFILIAL FROM CONSPLAN WHERE CDPRODUTO = '120008'"))
            .toString(),
        QStringLiteral("0002")); // row 20 008 of the last, partial batch
}

void tst_PlanRowWriter::valuesComeBackUnchanged_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("dish");
    QTest::addColumn<QString>("product");
    QTest::addColumn<qint64>("quantity");

    QTest::newRow("blank dish, fraction") << "0001"
                                          << ""
                                          << "P01" << qint64(12345);
    // Tab and newline separate columns and rows in the text format of COPY, and the backslash is
    // its escape character, so each would shift or alter values if sent as it is.
    QTest::newRow("tab, newline and backslash") << "a\tb"
                                                << "c\nd"
                                                << "e\\f" << qint64(1);
    QTest::newRow("quotes and SQL text") << "'--"
                                         << "\"x\""
                                         << "') OR '1'" << qint64(0);
    // Accented letters take two bytes in UTF-8: "Pão" has 3 characters but 4 bytes, so lengths
    // must be counted in bytes.
    QTest::newRow("accented text") << "Açaí"
                                   << "Pão"
                                   << "Feijão" << qint64(-5000);
    QTest::newRow("largest quantity") << "0001"
                                      << "D"
                                      << "P" << qint64(999999999999999);
}

void tst_PlanRowWriter::valuesComeBackUnchanged()
{
    QFETCH(QString, branch);
    QFETCH(QString, dish);
    QFETCH(QString, product);
    QFETCH(qint64, quantity);

    const QByteArray branchText = branch.toUtf8();
    const QByteArray dishText = dish.toUtf8();
    const QByteArray productText = product.toUtf8();
    {
        // The block ends the writing transaction before the reading one starts on the same
        // connection.
        PlanDatabase::Transaction transaction(*m_database, PlanDatabase::Mode::Writing);
        const std::unique_ptr<PlanRowWriter> writer
            = m_database->writer(QStringLiteral("CONSPLAN"), planColumns);
        writer->addInteger(3);
        writer->addText(std::string_view(branchText.constData(), size_t(branchText.size())));
        // The fixed type goes between branch and dish because planColumns has IDTIPOCONS there;
        // the select below uses it as its second condition.
        writer->addText("P");
        writer->addText(std::string_view(dishText.constData(), size_t(dishText.size())));
        writer->addText(std::string_view(productText.constData(), size_t(productText.size())));
        writer->addQuantity(quantity);
        writer->endRow();
        writer->finish();
        transaction.commit();
    }
    int rows = 0;
    PlanDatabase::Transaction snapshot(*m_database, PlanDatabase::Mode::Reading);
    // Results are read by their position in this SELECT, which differs from planColumns: quantity
    // is 3 and the plan number 4.
    m_database->select(QStringLiteral("SELECT CDFILIAL, CDPRATO, CDPRODUTO, QTCONSUMO, NRCONSPLAN"
                                      " FROM CONSPLAN WHERE NRCONSPLAN = ? AND IDTIPOCONS = ?"),
        { "3", "P" }, [&](const PlanDatabase::Row &row) {
            ++rows;
            QCOMPARE(QString::fromUtf8(row.text(0).data(), qsizetype(row.text(0).size())), branch);
            QCOMPARE(QString::fromUtf8(row.text(1).data(), qsizetype(row.text(1).size())), dish);
            QCOMPARE(QString::fromUtf8(row.text(2).data(), qsizetype(row.text(2).size())), product);
            QCOMPARE(row.quantity(3), quantity);
            QCOMPARE(row.integer(4), qint64(3));
        });
    snapshot.commit();
    // The comparisons in the callback do not run when no row is found, and a failing one returns
    // from the callback only. This count catches the empty result.
    QCOMPARE(rows, 1);
}

void tst_PlanRowWriter::abandonedWriterWritesNothing()
{
    {
        PlanDatabase::Transaction transaction(*m_database, PlanDatabase::Mode::Writing);
        const std::unique_ptr<PlanRowWriter> writer
            = m_database->writer(QStringLiteral("CONSPLAN"), planColumns);
        // By the batch sizes seen in writesRowsOfManyBatches, 1000 rows fill several SQLite
        // statements, so the rollback has to undo rows already sent and not just drop a buffer.
        for (int i = 0; i < 1000; ++i) {
            writer->addInteger(5);
            writer->addText("0001");
            writer->addText("F");
            writer->addText("");
            writer->addText("P01");
            writer->addQuantity(i);
            writer->endRow();
        }
        // Left without finish() and without commit, as when a plan fails midway.
    }
    // This write would fail if the connection were still inside the old transaction or an
    // unfinished COPY.
    writePlan(*m_database, 6, 10);
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = 5")).toInt(),
        0);
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = 6")).toInt(),
        10);
}

void tst_PlanRowWriter::rowWithTooFewValuesIsRefused()
{
    PlanDatabase::Transaction transaction(*m_database, PlanDatabase::Mode::Writing);
    const std::unique_ptr<PlanRowWriter> writer
        = m_database->writer(QStringLiteral("LISTAPROD"), { "NRLISTAPROD", "CDPRODUTO" });
    // One value for two columns: endRow must throw instead of sending the short row, and the
    // message has to name the table.
    writer->addInteger(1);
    try {
        writer->endRow();
        QFAIL("a row with one value of two was accepted");
    } catch (const DbError &error) {
        QCOMPARE(
            error.message(), QStringLiteral("a row for LISTAPROD has the wrong number of values"));
    }
}

// What a cancelled plan relies on: the engine's own interrupt ends a
// statement that would run for minutes, and the connection goes on working.
void tst_PlanRowWriter::interruptStopsARunningStatement()
{
    QFETCH_GLOBAL(QString, engine);
    const bool sqlite = engine == QLatin1String("sqlite");
    const QString endless = sqlite
        ? QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n"
                         " WHERE x < 4000000000) SELECT x FROM n")
        : QStringLiteral("SELECT pg_sleep(120)");
    const std::function<void()> interrupt = m_database->interrupter();
    // The interrupt comes once the statement runs: SQLite has handed out its
    // first row, PostgreSQL shows it sleeping.
    std::atomic<bool> running { false };
    std::atomic<bool> done { false };
    const QString connection = m_connection;
    std::thread canceller([&] {
        const QString watch = QStringLiteral("plan-row-writer-watch");
        {
            QSqlDatabase activity
                = sqlite ? QSqlDatabase() : QSqlDatabase::cloneDatabase(connection, watch);
            while (!done && !running) {
                if (!sqlite && activity.open()) {
                    QSqlQuery active(activity);
                    running
                        = active.exec(QStringLiteral(
                              "SELECT 1 FROM pg_stat_activity WHERE datname = current_database()"
                              " AND wait_event = 'PgSleep'"))
                        && active.next();
                }
                if (!running)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        QSqlDatabase::removeDatabase(watch);
        if (running)
            interrupt();
    });
    bool failed = false;
    try {
        PlanDatabase::Transaction reading(*m_database, PlanDatabase::Mode::Reading);
        m_database->select(endless, {}, [&](const PlanDatabase::Row &) { running = true; });
    } catch (const DbError &) {
        failed = true;
    }
    done = true;
    canceller.join();
    // Ended by the interrupt: on its own it would have run for minutes.
    QVERIFY(failed);
    writePlan(*m_database, 8, 3);
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = 8")).toInt(),
        3);
}

QTEST_GUILESS_MAIN(tst_PlanRowWriter)
#include "tst_PlanRowWriter.moc"
