// Prints how long loading the demo data takes at each scale, on SQLite and,
// when a server is given, on PostgreSQL with each way of sending rows.
//
//   krd-bench-dbload [--scales small,medium,large] [--pg URL] [--sizes]
//
// The PostgreSQL URL defaults to KRD_TEST_PG_URL; each run gets a fresh
// database that is dropped afterwards. --sizes also prints how many rows the
// plan's daily-detail join and its aggregation give on the loaded data.
#include "bench/common/BenchOutput.h"
#include "db/DbError.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// For queries that give a single number. A failed query and an empty result both throw.
qint64 countOf(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        throw DbError(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
    return query.value(0).toLongLong();
}

void printSizes(QSqlDatabase &db)
{
    // Adds up three joins, each of which multiplies matching rows: a dish with 3 rows in CARDAPIO
    // and 4 in FICHATEC contributes 12.
    const qint64 daily = countOf(db,
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM CARDAPIO C JOIN FICHATEC F ON F.CDPRATO = C.CDPRATO)"
            " + (SELECT COUNT(*) FROM PREVREFEICAO R JOIN PERCAPITA P"
            "     ON P.CDFILIAL = R.CDFILIAL AND P.CDSERVFILI = R.CDSERVFILI)"
            " + (SELECT COUNT(*) FROM PREVREFEICAO R JOIN CONSFIXO X"
            "     ON X.CDFILIAL = R.CDFILIAL AND X.CDSERVFILI = R.CDSERVFILI)"));
    // Counts distinct keys over the same tables. The dish above, if its 3 rows share one branch
    // and its 4 products differ, now contributes 4 instead of 12. The sources are counted apart,
    // so a product found in two of them counts twice. The subqueries need their aliases, since
    // older PostgreSQL servers reject a FROM subquery without one.
    const qint64 aggregated = countOf(db,
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM (SELECT DISTINCT C.CDFILIAL, C.CDPRATO, F.CDPRODUTO"
            "        FROM CARDAPIO C JOIN FICHATEC F ON F.CDPRATO = C.CDPRATO) M)"
            " + (SELECT COUNT(*) FROM (SELECT DISTINCT CDFILIAL, CDPRODUTO FROM PERCAPITA) P)"
            " + (SELECT COUNT(*) FROM (SELECT DISTINCT CDFILIAL, CDPRODUTO FROM CONSFIXO) X)"));
    out() << "    plan join: " << daily << " daily-detail rows, " << aggregated
          << " rows per branch/kind/dish/product" << Qt::endl;
}

// Loads one scale into the database at `url` and prints the speed. The database should be new,
// because the schema is created here before the load.
void loadOnce(const QString &label, const QString &url, const DemoScale &scale,
    BulkInserter::Method method, bool sizes)
{
    // Every run uses this one name, so the connection has to be removed at the end before the next
    // run opens its own.
    const QString connection = QStringLiteral("bench");
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        Migrations::init(db);
        const DemoLoader::Report report = DemoLoader::load(db, scale, 1, method);
        qint64 rows = 0;
        for (const auto &entry : report.rows)
            rows += entry.second;
        // The time is the loader's own figure, so opening the connection and creating the schema
        // are left out. 500000 rows in 2.5 s print as 200000 rows/s.
        out() << QStringLiteral("%1 %2: %3 s (%4 rows, %5 rows/s)")
                     .arg(label, -28)
                     .arg(scale.name, -6)
                     .arg(report.seconds, 0, 'f', 2)
                     .arg(rows)
                     .arg(qint64(rows / report.seconds))
              << Qt::endl;
        if (sizes)
            printSizes(db);
        // PostgreSQL refuses to drop a database that still has sessions, and the caller drops it
        // right after this function returns. Leaving the block then releases the handle that
        // removeDatabase must not find in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo data load times per scale."));
    parser.addHelpOption();
    const QCommandLineOption scalesOption(QStringLiteral("scales"),
        QStringLiteral("Scales to load."), QStringLiteral("LIST"),
        QStringLiteral("small,medium,large"));
    // The environment variable serves as the option's default, so value() covers both sources and
    // is empty only when neither gives a URL.
    const QCommandLineOption pgOption(QStringLiteral("pg"),
        QStringLiteral("PostgreSQL server URL."), QStringLiteral("URL"),
        qEnvironmentVariable("KRD_TEST_PG_URL"));
    const QCommandLineOption sizesOption(
        QStringLiteral("sizes"), QStringLiteral("Print the plan join sizes."));
    parser.addOptions({ scalesOption, pgOption, sizesOption });
    parser.process(app);

    try {
        for (const QString &name : parser.value(scalesOption).split(QLatin1Char(','))) {
            // Names are checked as their turn comes: "small,huge" measures small first and then
            // ends with code 2. Trimming allows spaces after the commas.
            const std::optional<DemoScale> scale = DemoScale::byName(name.trimmed());
            if (!scale) {
                QTextStream(stderr) << "unknown scale " << name << Qt::endl;
                return 2;
            }
            // A new directory for each scale gives each load an empty file, and the file is
            // deleted at the end of the round, also when the round is cut short by continue.
            QTemporaryDir dir;
            loadOnce(QStringLiteral("SQLite"),
                QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")), *scale,
                BulkInserter::Method::MultiRow, parser.isSet(sizesOption));
            const QString server = parser.value(pgOption);
            if (server.isEmpty())
                continue;
            // Both ways of sending rows load the same scale with the same seed, each into its own
            // database, so the second does not profit from the first.
            for (const auto &[label, method] :
                { std::pair { QStringLiteral("PostgreSQL multi-row INSERT"),
                      BulkInserter::Method::MultiRow },
                    std::pair { QStringLiteral("PostgreSQL INSERT unnest"),
                        BulkInserter::Method::ArrayUnnest } }) {
                // Created outside the try block: if this fails, there is no database to drop.
                const QString url
                    = PgDatabaseAdmin::createDatabase(server, QStringLiteral("krd_bench"));
                try {
                    // No sizes here, as the SQLite load of this scale has already printed them
                    // when asked.
                    loadOnce(label, url, *scale, method, false);
                } catch (...) {
                    PgDatabaseAdmin::dropDatabase(url);
                    // Passes the original error on to the outer handler, which prints it and
                    // returns 1, once the database is dropped.
                    throw;
                }
                PgDatabaseAdmin::dropDatabase(url);
            }
        }
    } catch (const std::exception &error) {
        QTextStream(stderr) << "krd-bench-dbload: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
