// Where the alphabetical order of the reports should be made: the cost of
// sorting the plan's rows by names in the database (binary order against the
// pt-BR collation, on SQLite and PostgreSQL) and in memory (QCollator, ICU).
//
//     krd-bench-collation [--rows N] [--pg URL]
//
// The rows stand for the branch and dish report of a large plan: a branch
// name, a dish name and a product name per row, made of the demo catalog's
// words (accents and letter case as the demo data has them).

#include "db/DemoCatalog.h"
#include "db/SplitMix64.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/data/SqlCollation.h"

#include <QCollator>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The three names of one row, in the order of the sort columns. makeRows fills them by position,
// so reordering the fields would put names in the wrong column.
struct Row
{
    QString branch;
    QString dish;
    QString product;
};

template <typename T> const T &pick(const std::vector<T> &list, SplitMix64 &rng)
{
    // The list must hold at least one entry, since there is no fallback for an empty one.
    return list[size_t(rng.below(int(list.size())))];
}

std::vector<Row> makeRows(int count)
{
    using namespace DemoCatalog;
    // A fixed seed gives the same rows on every run of the same program, so timings from different
    // runs can be compared.
    SplitMix64 rng = SplitMix64::stream(7, 1);
    std::vector<QString> branches;
    // The 300 draws are independent and may repeat a name, so there can be fewer than 300 distinct
    // branches. The dishes and products below are drawn the same way.
    for (int i = 0; i < 300; ++i)
        branches.push_back(QString::fromUtf8(pick(branchKinds(), rng).word) + u' '
            + QString::fromUtf8(pick(cities(), rng).name));
    std::vector<QString> dishes;
    for (int i = 0; i < 2000; ++i) {
        const DishCategory &category = pick(dishCategories(), rng);
        dishes.push_back(QString::fromUtf8(pick(category.bases, rng)) + u' '
            + QString::fromUtf8(pick(category.preparations, rng)));
    }
    std::vector<QString> products;
    for (int i = 0; i < 3000; ++i) {
        const ProductGroup &group = pick(productGroups(), rng);
        const ProductSubgroup &sub = pick(group.subgroups, rng);
        products.push_back(QString::fromUtf8(pick(sub.bases, rng)) + u' '
            + QString::fromUtf8(pick(sub.variants, rng)) + u' '
            + QString::fromUtf8(pick(sub.packs, rng)));
    }
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    // Elements of a braced list are evaluated left to right, so the generator is always used for
    // branch, then dish, then product. Arguments of an ordinary function call would not have that
    // order guaranteed.
    for (int i = 0; i < count; ++i)
        rows.push_back({ pick(branches, rng), pick(dishes, rng), pick(products, rng) });
    return rows;
}

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// Builds the table anew on either engine. The drop comes first because the PostgreSQL database
// belongs to the caller and may still hold the table of an interrupted run.
void fill(QSqlDatabase &db, const std::vector<Row> &rows)
{
    exec(db, QStringLiteral("DROP TABLE IF EXISTS BENCHNOMES"));
    exec(db,
        QStringLiteral("CREATE TABLE BENCHNOMES (NMFILIAL VARCHAR(60), NMPRATO VARCHAR(60), "
                       "NMPRODUTO VARCHAR(60))"));
    // One transaction around all batches spares a commit for each insert, which on SQLite would
    // mean a disk sync each time.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO BENCHNOMES VALUES (?, ?, ?)"));
    // The default 441019 rows go in 89 batches: 88 of 5000 and a last one of 1019, which the
    // std::min below cuts off at the end of the vector.
    constexpr int batch = 5000;
    for (size_t start = 0; start < rows.size(); start += batch) {
        QVariantList a, b, c;
        for (size_t i = start; i < std::min(rows.size(), start + batch); ++i) {
            a << rows[i].branch;
            b << rows[i].dish;
            c << rows[i].product;
        }
        // Each list holds one column, and execBatch runs the insert once per index, so the lists
        // must be equally long and bound in the table's column order.
        insert.addBindValue(a);
        insert.addBindValue(b);
        insert.addBindValue(c);
        if (!insert.execBatch())
            qFatal("insert: %s", qPrintable(insert.lastError().text()));
    }
    db.commit();
    // A freshly filled table has no statistics yet; without them the PostgreSQL planner would work
    // from guesses.
    if (db.driverName() == QLatin1String("QPSQL"))
        exec(db, QStringLiteral("ANALYZE BENCHNOMES"));
}

// Milliseconds to run the query and read every row; the first name of the result.
double timed(QSqlDatabase &db, const QString &sql, QString *first)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(db);
    // Must be set before exec. It keeps Qt from caching the rows already read, which would add
    // memory and time to the figure.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    qint64 count = 0;
    // Reading to the end is part of the measurement, since an engine may produce rows only as they
    // are fetched. Column 2 is NMPRODUTO; an empty result leaves *first as it was.
    while (query.next()) {
        if (count++ == 0)
            *first = query.value(2).toString();
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Times the same three-column select unsorted, in binary order and in pt-BR order. The connection
// must already know the collation named by SqlCollation::name, or the last query ends the program
// through qFatal.
void measureEngine(const QString &label, QSqlDatabase &db, const std::vector<Row> &rows)
{
    fill(db, rows);
    const QString collate
        = QStringLiteral(" COLLATE \"%1\"").arg(QLatin1String(SqlCollation::name));
    const QString select = QStringLiteral("SELECT NMFILIAL, NMPRATO, NMPRODUTO FROM BENCHNOMES");
    // SQLite compares text bytewise by default and needs no clause, while PostgreSQL follows the
    // database's locale unless "C" is asked for.
    const QString binary
        = db.driverName() == QLatin1String("QPSQL") ? QStringLiteral(" COLLATE \"C\"") : QString();
    QString first;
    const auto orderBy = [&](const QString &how) {
        // arg replaces every %1 at once, so the same clause follows all three columns; an empty
        // one leaves a plain ORDER BY.
        return select + QStringLiteral(" ORDER BY NMFILIAL%1, NMPRATO%1, NMPRODUTO%1").arg(how);
    };
    // This run's time is discarded, so that the unsorted figure is not the only one to pay for
    // cold pages.
    timed(db, select, &first); // warm the cache
    const double plain = timed(db, select, &first);
    const double bytes = timed(db, orderBy(binary), &first);
    const double collated = timed(db, orderBy(collate), &first);
    // The ratio is collated over binary: 400 ms and 1000 ms print as 2.50x.
    std::printf("%-10s %9zu rows   unsorted %8.1f ms   binary order %8.1f ms   pt-BR order %8.1f ms"
                "   (pt-BR / binary %.2fx)\n",
        qPrintable(label), rows.size(), plain, bytes, collated, collated / bytes);
}

void measureMemory(const std::vector<Row> &rows)
{
    const auto sorted = [&](auto less) {
        // Each sort gets its own copy in the original order, made before the clock starts. Sorting
        // one shared vector twice would hand the second sort presorted input.
        std::vector<Row> copy = rows;
        QElapsedTimer clock;
        clock.start();
        std::sort(copy.begin(), copy.end(), less);
        return double(clock.nsecsElapsed()) / 1e6;
    };
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // QString's operator< goes by UTF-16 code units, so a name starting with "Á" (U+00C1) lands
    // after one starting with "Z" (U+005A).
    const double byBytes = sorted([](const Row &a, const Row &b) {
        return std::tie(a.branch, a.dish, a.product) < std::tie(b.branch, b.dish, b.product);
    });
    const double byCollator = sorted([&](const Row &a, const Row &b) {
        // compare gives a negative, zero or positive number; zero passes the decision to the next
        // column. Rows equal in all three yield false, as std::sort requires.
        if (int c = collator.compare(a.branch, b.branch))
            return c < 0;
        if (int c = collator.compare(a.dish, b.dish))
            return c < 0;
        return collator.compare(a.product, b.product) < 0;
    });
    std::printf(
        "%-10s %9zu rows   QString order %8.1f ms   QCollator order %8.1f ms (all rows held)\n",
        "memory", rows.size(), byBytes, byCollator);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rowsOption(
        QStringLiteral("rows"), QStringLiteral("Rows (default 441019)."), QStringLiteral("N"));
    const QCommandLineOption pgOption(QStringLiteral("pg"),
        QStringLiteral("PostgreSQL URL (default KRD_TEST_PG_URL)."), QStringLiteral("URL"));
    parser.addOptions({ rowsOption, pgOption });
    parser.process(app);
    const int count = parser.isSet(rowsOption) ? parser.value(rowsOption).toInt() : 441019;
    const std::vector<Row> rows = makeRows(count);

    QTemporaryDir dir;
    {
        // The inner block destroys the connection handle before removeDatabase, which would
        // otherwise warn that the connection is still in use.
        QSqlDatabase sqlite = DatabaseUrl::parse(
            QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")))
                                  .open(QStringLiteral("bench-sqlite"));
        // SQLite keeps added collations per connection, so this belongs after the opening and
        // before the first query that names one.
        SqlCollation::install(sqlite);
        measureEngine(QStringLiteral("SQLite"), sqlite, rows);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-sqlite"));
    const QString pgUrl
        = parser.isSet(pgOption) ? parser.value(pgOption) : qEnvironmentVariable("KRD_TEST_PG_URL");
    if (!pgUrl.isEmpty()) {
        {
            QSqlDatabase pg = DatabaseUrl::parse(pgUrl).open(QStringLiteral("bench-pg"));
            measureEngine(QStringLiteral("PostgreSQL"), pg, rows);
            // The SQLite file vanishes with its temporary directory, but this database stays, so
            // the table is removed by hand.
            exec(pg, QStringLiteral("DROP TABLE BENCHNOMES"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-pg"));
    } else {
        std::printf("PostgreSQL: skipped (no --pg and no KRD_TEST_PG_URL)\n");
    }
    measureMemory(rows);
    return 0;
}
