// Prints how soon a cancelled consumption plan lets its caller go: a plan of
// 31 days for every branch, service, product and kind through a real
// krd-server, cancelled the way the screen cancels it (Server.Cancel sent
// from the waiting call) at several moments of its run, and the time from
// the cancel to the call's return, with what was left on the server.
//
//   krd-bench-cancel [--scale large] [--pg URL] [--server PROGRAM]
//
// The scale is loaded with the demo loader (seed 1) into a temporary SQLite
// file and, with --pg, into a fresh database on that PostgreSQL server,
// dropped afterwards. The large scale takes a few minutes to load.
#include "bench/plan/PlanArguments.h"
#include "bench/plan/ServerProcess.h"
#include "db/Credentials.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/RpcError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using rpc::Argument;
using rpc::Value;

namespace {

const QString operatorCode = QStringLiteral("SUPERV");
constexpr int periodDays = 31;
const QString planMethod = QStringLiteral("KRD06300.rdmPesqConsProd.ProConsPlan");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int count(QSqlDatabase db, const QString &table)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && query.next()
        ? query.value(0).toInt()
        : -1;
}

struct Outcome
{
    double callSeconds = 0; // the whole call
    double cancelToIdleMs = -1; // from the cancel to the call's return; -1 when none was sent
    QString answer; // element 0, or the error
};

// One plan call, cancelled `cancelAfterMs` after it started (never when negative).
Outcome planCall(rpc::Client &client, const QDate &first, const QDate &last, int cancelAfterMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 cancelledAt = -1;
    client.setCancelCheck([&] {
        if (cancelAfterMs < 0 || clock.elapsed() < cancelAfterMs)
            return false;
        if (cancelledAt < 0)
            cancelledAt = clock.nsecsElapsed();
        return true;
    });
    QList<Argument> args = allOfPeriodPlanArguments(first, last, operatorCode);
    Outcome outcome;
    try {
        outcome.answer = client.call(planMethod, args).toArray().value(0).toString();
    } catch (const rpc::RpcError &error) {
        outcome.answer = error.message();
    }
    const qint64 end = clock.nsecsElapsed();
    outcome.callSeconds = end / 1e9;
    if (cancelledAt >= 0)
        outcome.cancelToIdleMs = (end - cancelledAt) / 1e6;
    client.setCancelCheck({});
    return outcome;
}

void removePlan(rpc::Client &client, const QString &planText)
{
    if (!planText.startsWith(QLatin1Char('_')))
        return;
    QList<Argument> plan { { Value(planText), true } };
    client.call(QStringLiteral("KRD06300.rdmPesqConsProd.DelConsPlan"), plan);
}

void measure(
    const QString &program, const QString &url, const DemoScale &scale, const QString &engine)
{
    const QString connection = QStringLiteral("krd-bench-cancel");
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        Migrations::init(db);
        const DemoLoader::Report load = DemoLoader::load(db, scale, 1);
        QTextStream(stderr) << "  " << scale.name << " on " << engine << ": demo data loaded in "
                            << QString::number(load.seconds, 'f', 1) << " s" << Qt::endl;
        const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
        QSqlQuery grant(db);
        grant.prepare(QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = ? WHERE CDOPERADOR = ?"));
        grant.addBindValue(Credentials::hash(password));
        grant.addBindValue(operatorCode);
        grant.exec();

        ServerProcess server(program, url);
        server.start();
        rpc::Client client(server.host(), server.port());
        client.setTimeout(30 * 60 * 1000);
        client.login(operatorCode, password);
        const QDate first = DemoLoader::baseDate().addDays(-(scale.days / 4));
        const QDate last = first.addDays(periodDays - 1);

        const Outcome whole = planCall(client, first, last, -1);
        removePlan(client, whole.answer);
        out() << QStringLiteral("%1 %2 uncancelled plan: %3 s")
                     .arg(scale.name, -7)
                     .arg(engine, -11)
                     .arg(whole.callSeconds, 0, 'f', 3)
              << Qt::endl;
        for (const int percent : { 10, 25, 50, 75, 90 }) {
            const int after = int(whole.callSeconds * 1000 * percent / 100);
            const Outcome cancelled = planCall(client, first, last, after);
            removePlan(client, cancelled.answer); // only when the plan came back after all
            const int left
                = count(db, QStringLiteral("CONSPLAN")) + count(db, QStringLiteral("CONSPLANCAB"));
            out() << QStringLiteral("%1 %2 stage plan, cancel at %3% (%4 ms): cancel to idle "
                                    "%5 ms, answer \"%6\", plan rows left %7")
                         .arg(scale.name, -7)
                         .arg(engine, -11)
                         .arg(percent)
                         .arg(after)
                         .arg(cancelled.cancelToIdleMs, 0, 'f', 1)
                         .arg(cancelled.answer.left(40))
                         .arg(left)
                  << Qt::endl;
        }
        server.stop();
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
        QStringLiteral("Time from cancelling a consumption plan to its caller's return."));
    parser.addHelpOption();
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
        QStringLiteral("Scale to measure."), QStringLiteral("NAME"), QStringLiteral("large"));
    const QCommandLineOption pgOption(QStringLiteral("pg"),
        QStringLiteral("Also on this PostgreSQL server."), QStringLiteral("URL"));
    const QCommandLineOption serverOption(QStringLiteral("server"),
        QStringLiteral("The krd-server program."), QStringLiteral("PROGRAM"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("krd-server")));
    parser.addOptions({ scaleOption, pgOption, serverOption });
    parser.process(app);

    try {
        const std::optional<DemoScale> scale = DemoScale::byName(parser.value(scaleOption));
        if (!scale) {
            QTextStream(stderr) << "unknown scale (small, medium or large)" << Qt::endl;
            return 2;
        }
        QTemporaryDir dir;
        measure(parser.value(serverOption),
            QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("cancel.db")), *scale,
            QStringLiteral("SQLite"));
        if (parser.isSet(pgOption)) {
            const QString url = PgDatabaseAdmin::createDatabase(
                parser.value(pgOption), QStringLiteral("krd_bench_cancel"));
            try {
                measure(parser.value(serverOption), url, *scale, QStringLiteral("PostgreSQL"));
            } catch (...) {
                PgDatabaseAdmin::dropDatabase(url);
                throw;
            }
            PgDatabaseAdmin::dropDatabase(url);
        }
    } catch (const std::exception &error) {
        QTextStream(stderr) << "krd-bench-cancel: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
