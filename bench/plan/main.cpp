// Prints what a consumption plan costs at each demo scale: a plan of 31 days
// for every branch, service, product and kind through a real krd-server,
// beside the plain daily-detail INSERT ... SELECT and the raw bulk write of
// the plan's own rows, measured in the same run on the same database; and
// for each stored report in each order the plan with only the views that
// report reads, to the report's first page.
//
//   krd-bench-plan [--scales small,medium,large] [--runs N] [--pg URL] [--server PROGRAM]
//
// Each scale is loaded with the demo loader (seed 1) into a temporary SQLite
// file and, when a PostgreSQL server URL is given with --pg, into a fresh
// database on that server, dropped afterwards. The default scales are small
// and medium; the large one takes a few minutes to load.
#include "bench/common/BenchOutput.h"
#include "bench/common/BenchServer.h"
#include "bench/plan/PlanBench.h"
#include "db/DemoScale.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

void printHeader()
{
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                 .arg(QStringLiteral("scale"), -7)
                 .arg(QStringLiteral("engine"), -11)
                 .arg(QStringLiteral("plan s"), 8)
                 .arg(QStringLiteral("plan rows"), 10)
                 .arg(QStringLiteral("ref s"), 8)
                 .arg(QStringLiteral("ref rows"), 10)
                 .arg(QStringLiteral("bulk s"), 8)
                 .arg(QStringLiteral("plan/ref"), 9)
                 .arg(QStringLiteral("plan/bulk"), 9)
                 .arg(QStringLiteral("peak MB"), 8)
                 .arg(QStringLiteral("report s"), 9)
                 .arg(QStringLiteral("report rows"), 11)
          << Qt::endl;
}

// The views of a plan as the printout names them.
QString viewsText(const QStringList &views, bool everyView)
{
    if (everyView)
        return QStringLiteral("every view");
    return views.isEmpty() ? QStringLiteral("no view") : views.join(QStringLiteral(", "));
}

void printFigures(const DemoScale &scale, const QString &engine, const PlanBench::Figures &f)
{
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                 .arg(scale.name, -7)
                 .arg(engine, -11)
                 .arg(f.planSeconds, 8, 'f', 3)
                 .arg(f.planRows, 10)
                 .arg(f.referenceSeconds, 8, 'f', 3)
                 .arg(f.referenceRows, 10)
                 .arg(f.bulkSeconds, 8, 'f', 3)
                 .arg(f.planSeconds / f.referenceSeconds, 9, 'f', 2)
                 .arg(f.planSeconds / f.bulkSeconds, 9, 'f', 2)
                 .arg(f.serverPeakBytes / (1024.0 * 1024.0), 8, 'f', 1)
                 .arg(f.reportSeconds, 9, 'f', 3)
                 .arg(f.reportRows, 11)
          << Qt::endl;
    // Each plan by the views it wrote besides CONSPLANPROD and the product list.
    out() << QStringLiteral("    plans by their views:") << Qt::endl;
    for (const PlanBench::PlanFigures &p : f.plans) {
        QString line = QStringLiteral("      %1 %2 s, %3 rows written")
                           .arg(viewsText(p.views, p.everyView), -44)
                           .arg(p.planSeconds, 6, 'f', 3)
                           .arg(p.rows, 9);
        if (p.copySeconds > 0)
            line += QStringLiteral("; COPY of those rows %1 s, plan/COPY %2")
                        .arg(p.copySeconds, 0, 'f', 3)
                        .arg(p.planSeconds / p.copySeconds, 0, 'f', 2);
        out() << line << Qt::endl;
    }
    // Each stored report: its query on the plan with every view; then in each
    // order the plan with the views it reads, its first page through the
    // engine, and the two end to end beside the same over the daily-detail
    // plan.
    for (const PlanBench::ReportFigures &r : f.reports) {
        out() << QStringLiteral("    %1 %2 rows, query %3 s")
                     .arg(r.name, -38)
                     .arg(r.rows, 7)
                     .arg(r.querySeconds, 0, 'f', 3)
              << Qt::endl;
        for (const bool alphabetical : { false, true }) {
            const PlanBench::OrderFigures &o = alphabetical ? r.alphabetical : r.byCode;
            const double endToEnd = o.planSeconds + o.firstPageSeconds;
            const double reference = f.referenceSeconds + o.referenceFirstPageSeconds;
            out() << QStringLiteral("      %1 %2 plan %3 s + first page %4 s = %5 s;"
                                    " daily-detail reference %6 s (%7x)")
                         .arg(
                             alphabetical ? QStringLiteral("alphabetical") : QStringLiteral("code"),
                             -13)
                         .arg(viewsText(o.views, false), -30)
                         .arg(o.planSeconds, 0, 'f', 3)
                         .arg(o.firstPageSeconds, 0, 'f', 3)
                         .arg(endToEnd, 0, 'f', 3)
                         .arg(reference, 0, 'f', 3)
                         .arg(endToEnd > 0 ? reference / endToEnd : 0, 0, 'f', 1)
                  << (o.staleFirstPageSeconds > 0
                             ? QStringLiteral("; first page, statistics stale: %1 s")
                                   .arg(o.staleFirstPageSeconds, 0, 'f', 3)
                             : QString())
                  << Qt::endl;
        }
    }
}

void measure(const QString &server, const QString &url, const DemoScale &scale,
    const QString &engine, int runs, bool showLog)
{
    const QString connection = QStringLiteral("krd-bench-plan");
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        loadBenchDemo(db, scale, engine);
        const PlanBench::Figures figures = PlanBench(server, db, url, scale, runs).run();
        printFigures(scale, engine, figures);
        if (showLog)
            QTextStream(stderr) << figures.serverLog;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cost of a 31-day consumption plan per demo scale."));
    parser.addHelpOption();
    const QCommandLineOption scalesOption(QStringLiteral("scales"),
        QStringLiteral("Scales to measure."), QStringLiteral("LIST"),
        QStringLiteral("small,medium"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
        QStringLiteral("Runs of each measurement (best counts)."), QStringLiteral("N"),
        QStringLiteral("3"));
    const QCommandLineOption pgOption(QStringLiteral("pg"),
        QStringLiteral("Also on this PostgreSQL server."), QStringLiteral("URL"));
    const QCommandLineOption serverOption(QStringLiteral("server"),
        QStringLiteral("The krd-server program."), QStringLiteral("PROGRAM"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("krd-server")));
    const QCommandLineOption logOption(QStringLiteral("server-log"),
        QStringLiteral(
            "Print what krd-server logged after each scale (with"
            " QT_LOGGING_RULES=\"krd.server.debug=true\": the time of each plan's phases)."));
    parser.addOptions({ scalesOption, runsOption, pgOption, serverOption, logOption });
    parser.process(app);

    try {
        printHeader();
        for (const QString &name : parser.value(scalesOption).split(QLatin1Char(','))) {
            const std::optional<DemoScale> scale = DemoScale::byName(name.trimmed());
            if (!scale) {
                QTextStream(stderr)
                    << "unknown scale " << name << " (small, medium or large)" << Qt::endl;
                return 2;
            }
            const int runs = parser.value(runsOption).toInt();
            QTemporaryDir dir;
            measure(parser.value(serverOption),
                QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("plan.db")), *scale,
                QStringLiteral("SQLite"), runs, parser.isSet(logOption));
            if (!parser.isSet(pgOption))
                continue;
            const QString url = PgDatabaseAdmin::createDatabase(
                parser.value(pgOption), QStringLiteral("krd_bench_plan"));
            try {
                measure(parser.value(serverOption), url, *scale, QStringLiteral("PostgreSQL"), runs,
                    parser.isSet(logOption));
            } catch (...) {
                PgDatabaseAdmin::dropDatabase(url);
                throw;
            }
            PgDatabaseAdmin::dropDatabase(url);
        }
    } catch (const std::exception &error) {
        QTextStream(stderr) << "krd-bench-plan: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
