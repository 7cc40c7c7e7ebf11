// Figures of the scope line's count (RequestScopeSource, the count of the
// screen's line under the filters and of krd-report --scope) on the large
// demo scale: the first count, which reads the reference tables, then the
// counts the line makes after a change of the filters, from the rows kept:
// a kind of consumption, a list of products, a group of branches, and a new
// period (its menus read again).
//
//     krd-bench-scope [--db sqlite:PATH] [--runs N]
//
// Without --db the large demo data are loaded into a temporary SQLite file
// first.

#include "bench/common/BenchOutput.h"
#include "bench/common/DemoDatabase.h"
#include "request/RequestScope.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace {

QString firstValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

QStringList column(const QSqlDatabase &db, const QString &sql)
{
    QStringList values;
    QSqlQuery query(db);
    if (query.exec(sql)) {
        while (query.next())
            values.append(query.value(0).toString());
    }
    return values;
}

struct Step
{
    QString name;
    std::function<RequestScope()> count;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cost of the scope line's count on the large demo scale."));
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("Database holding the demo data (default: the large scale, loaded into a "
                       "temporary SQLite file)."),
        QStringLiteral("URL"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
        QStringLiteral("Runs of every step (default 5)."), QStringLiteral("N"),
        QStringLiteral("5"));
    parser.addOptions({ dbOption, runsOption });
    parser.process(app);

    QTemporaryDir dir;
    QString url = parser.value(dbOption);
    const QString connection = QStringLiteral("krd-bench-scope");
    {
        QSqlDatabase db = openBenchDatabase(url, dir, connection);

        RequestContext context;
        context.operatorCode = QStringLiteral("SUPERV");
        context.productPicture = TDBPicture(firstValue(
            db, QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = 'PICT_PRODUTO'")));
        context.dishPicture = TDBPicture(firstValue(
            db, QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = 'PICT_PRATO'")));
        const QStringList branches = column(
            db, QStringLiteral("SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = 'SUPERV'"));
        const QStringList groupBranches = branches.mid(0, 10);
        const QDate first = QDate::fromString(
            firstValue(db, QStringLiteral("SELECT MIN(DTCARDAPIO) FROM CARDAPIO")), Qt::ISODate);
        const QStringList someProducts = column(db,
            QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = %1 LIMIT 1000")
                .arg(context.productPicture.GetTtNiveis()));

        ConsumptionRequest week;
        week.dateFrom = first;
        week.dateTo = first.addDays(6);
        ConsumptionRequest noFixed = week;
        noFixed.fixed = false;
        ConsumptionRequest listed = week;
        listed.products = { false, u'_' + someProducts.join(u'_') + u'_' };
        ConsumptionRequest nextWeek = week;
        nextWeek.dateFrom = week.dateFrom.addDays(7);
        nextWeek.dateTo = week.dateTo.addDays(7);

        const int runs = qMax(1, parser.value(runsOption).toInt());
        QList<Step> steps;
        std::unique_ptr<RequestScopeSource> source;
        steps.append({ QStringLiteral("first count (reads the tables), a week"), [&] {
                          source = std::make_unique<RequestScopeSource>(db);
                          return source->scopeOf(week, context, branches);
                      } });
        steps.append({ QStringLiteral("\"Fixo\" unchecked"),
            [&] { return source->scopeOf(noFixed, context, branches); } });
        steps.append({ QStringLiteral("a list of 1 000 products"),
            [&] { return source->scopeOf(listed, context, branches); } });
        steps.append({ QStringLiteral("a group of 10 branches"),
            [&] { return source->scopeOf(week, context, groupBranches); } });
        steps.append({ QStringLiteral("the next week (its menus read)"),
            [&] { return source->scopeOf(nextWeek, context, branches); } });

        out() << QStringLiteral("%1 branches of the operator; best and worst of %2 runs (ms)\n")
                     .arg(branches.size())
                     .arg(runs);
        out() << QStringLiteral("%1 %2 %3  %4\n")
                     .arg(QStringLiteral("step"), -42)
                     .arg(QStringLiteral("best"), 8)
                     .arg(QStringLiteral("worst"), 8)
                     .arg(QStringLiteral("estimated rows"));
        for (const Step &step : steps) {
            double best = 1e12;
            double worst = 0;
            qint64 rows = 0;
            for (int run = 0; run < runs; ++run) {
                if (&step == &steps.last())
                    source->scopeOf(week, context, branches); // the week's menus kept again
                QElapsedTimer clock;
                clock.start();
                const RequestScope scope = step.count();
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                best = std::min(best, ms);
                worst = std::max(worst, ms);
                rows = scope.estimatedRows;
            }
            out() << QStringLiteral("%1 %2 %3  %4\n")
                         .arg(step.name, -42)
                         .arg(best, 8, 'f', 1)
                         .arg(worst, 8, 'f', 1)
                         .arg(rows);
        }
        out().flush();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return 0;
}
