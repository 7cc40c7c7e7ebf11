// Prints how soon a cancelled output command lets the screen go, stage by
// stage, on a plan of 31 days for every branch, service, product and kind
// through a real krd-server:
//
//   plan     the plan call cancelled the way the screen cancels it
//            (Server.Cancel sent from the waiting call) at a quarter, half
//            and three quarters of its uncancelled time;
//   queries, layout, save
//            "Salvar como" PDF of the longest stored report ("Consumo
//            planejado por filial e prato", one line per plan row) over a
//            finished plan, cancelled halfway through the stage (reading the
//            rows, laying out the pages, writing the file) from another
//            thread, as the busy box's "Cancelar" reaches the engine;
//   preview  the preview of that report cancelled as the building of its
//            first page starts.
//
// For each: the time from the cancel to the command's return ("stopped"),
// the removal of the plan that the screen then makes (DelConsPlan and
// DelLista through the server, for a report stage or a plan that came back
// anyway), their sum ("to idle"), the plan rows and the files left.
//
//   krd-bench-cancel [--scale large] [--pg URL] [--server PROGRAM]
//
// The scale is loaded with the demo loader (seed 1) into a temporary SQLite
// file and, with --pg, into a fresh database on that PostgreSQL server,
// dropped afterwards. The large scale takes a few minutes to load.
#include "bench/common/BenchOutput.h"
#include "bench/common/BenchServer.h"
#include "bench/plan/PlanArguments.h"
#include "contract/RemoteMethods.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "platform/rpc/RpcError.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using rpc::Argument;
using rpc::Value;
using Stage = ReportProgress::Stage;

namespace {

const QString operatorCode = QStringLiteral("SUPERV");
constexpr int periodDays = 31;
const QString planMethod = PesqConsProdContract::proConsPlan().qualifiedName();
const QString reportCode = QStringLiteral("KRD063");
const QString reportName = QStringLiteral("Consumo planejado por filial e prato");

int count(QSqlDatabase db, const QString &table)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && query.next()
        ? query.value(0).toInt()
        : -1;
}

int planRowsLeft(QSqlDatabase db)
{
    int rows = 0;
    for (const char *table :
        { "CONSPLANCAB", "CONSPLAN", "CONSPLANSERV", "LISTAPRODCAB", "LISTAPROD" })
        rows += count(db, QString::fromLatin1(table));
    return rows;
}

double msBetween(qint64 fromNs, qint64 toNs)
{
    return (toNs - fromNs) / 1e6;
}

// One line of the table.
struct Outcome
{
    QString stage;
    QString cancelledAt; // when, in words
    double stoppedMs = -1; // from the cancel to the command's return
    double removalMs = 0; // the plan's removal afterwards
    int rowsLeft = -1;
    int filesLeft = -1; // -1: the stage writes none
    QString note;
};

struct Plan
{
    QString text; // "_N", or the server's answer
    QString list;
    qint64 number() const { return text.mid(1).toLongLong(); }
    bool made() const { return text.startsWith(QLatin1Char('_')); }
};

class CancelBench
{
public:
    CancelBench(rpc::Client &client, QSqlDatabase db, const DemoScale &scale)
        : m_client(client)
        , m_db(db)
        , m_first(DemoLoader::baseDate().addDays(-(scale.days / 4)))
        , m_last(m_first.addDays(periodDays - 1))
    { }

    QList<Outcome> run();

private:
    Plan plan(int cancelAfterMs, qint64 *cancelledNs, qint64 *endNs);
    double removePlan(const Plan &plan);
    Outcome cancelledPlan(int percent, double wholeMs);
    // The report over `plan`, saved as PDF or previewed; cancelled from
    // another thread `intoStageMs` after `stage` began (never when negative).
    // Returns the time each stage was first reported and, when cancelled,
    // the moment of the cancel and of the return, from the run's start.
    struct ReportRun
    {
        std::map<Stage, qint64> stageNs;
        qint64 cancelledNs = -1;
        qint64 endNs = -1;
        bool stopped = false;
        bool shownFirst = false; // a preview opened before the cancel came
    };
    ReportRun report(
        const Plan &plan, bool save, const QString &file, Stage stage, double intoStageMs);
    Outcome cancelledReport(const QString &name, bool save, Stage stage, double intoStageMs);

    rpc::Client &m_client;
    QSqlDatabase m_db;
    QDate m_first;
    QDate m_last;
    QTemporaryDir m_dir;
};

// A ProConsPlan, given up `cancelAfterMs` after it started (never when negative).
Plan CancelBench::plan(int cancelAfterMs, qint64 *cancelledNs, qint64 *endNs)
{
    QElapsedTimer clock;
    clock.start();
    *cancelledNs = -1;
    m_client.setCancelCheck([&] {
        if (cancelAfterMs < 0 || clock.elapsed() < cancelAfterMs)
            return false;
        if (*cancelledNs < 0)
            *cancelledNs = clock.nsecsElapsed();
        return true;
    });
    Plan made;
    try {
        QList<Argument> args = allOfPeriodPlanArguments(m_first, m_last, operatorCode);
        const auto answer = m_client.call(planMethod, args).toArray();
        made.text = answer.value(0).toString();
        made.list = answer.value(1).toString();
    } catch (const rpc::RpcError &error) {
        made.text = error.message();
    }
    *endNs = clock.nsecsElapsed();
    m_client.setCancelCheck({});
    return made;
}

// As the screen removes a plan: DelConsPlan, then DelLista.
double CancelBench::removePlan(const Plan &plan)
{
    if (!plan.made())
        return 0;
    QElapsedTimer clock;
    clock.start();
    QList<Argument> planArgument { { Value(plan.text), true } };
    m_client.call(PesqConsProdContract::delConsPlan().qualifiedName(), planArgument);
    QList<Argument> listArgument { { Value(plan.list), true } };
    m_client.call(PesqConsProdContract::delLista().qualifiedName(), listArgument);
    return clock.nsecsElapsed() / 1e6;
}

Outcome CancelBench::cancelledPlan(int percent, double wholeMs)
{
    const int after = int(wholeMs * percent / 100);
    qint64 cancelledNs = -1;
    qint64 endNs = -1;
    const Plan made = plan(after, &cancelledNs, &endNs);
    Outcome outcome;
    outcome.stage = QStringLiteral("plan");
    outcome.cancelledAt = QStringLiteral("%1% (%2 ms)").arg(percent).arg(after);
    if (cancelledNs >= 0)
        outcome.stoppedMs = msBetween(cancelledNs, endNs);
    outcome.removalMs = removePlan(made); // only when the plan came back after all
    outcome.rowsLeft = planRowsLeft(m_db);
    outcome.note
        = made.made() ? QStringLiteral("not stopped: the plan came first") : made.text.left(40);
    return outcome;
}

CancelBench::ReportRun CancelBench::report(
    const Plan &plan, bool save, const QString &file, Stage stage, double intoStageMs)
{
    TReportDesignerDialog reports;
    reports.SetDatabase(m_db);
    reports.LoadReport(reportCode, reportName);
    reports.BeforeGetQueryParams = [&](TParams &params, bool &) {
        setPlanReportParams(params, plan.number(), plan.list.toLongLong(), m_first, m_last);
    };
    ReportRunControl &control = reports.RunControl();
    ReportRun run;
    QElapsedTimer clock;
    std::atomic<qint64> cancelAtNs { -1 };
    std::atomic<qint64> cancelledNs { -1 };
    std::atomic_bool finished { false };
    control.setProgressCallback([&](const ReportProgress &progress) {
        if (run.stageNs.count(progress.stage))
            return;
        run.stageNs[progress.stage] = clock.nsecsElapsed();
        if (progress.stage == stage && intoStageMs >= 0)
            cancelAtNs = clock.nsecsElapsed() + qint64(intoStageMs * 1e6);
        // A preview that was not stopped while it was built would wait for
        // its user: it goes before it opens.
        if (progress.stage == Stage::Shown && !control.isCancelled()) {
            run.shownFirst = true;
            control.cancel();
        }
    });
    // The busy box's "Cancelar" reaches the engine between two of its steps.
    std::thread canceller([&] {
        while (!finished) {
            const qint64 at = cancelAtNs;
            if (at >= 0 && clock.nsecsElapsed() >= at) {
                control.cancel();
                cancelledNs = clock.nsecsElapsed();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    clock.start();
    try {
        if (save)
            reports.SaveAs(file);
        else
            reports.Preview();
    } catch (const ReportCancelled &) {
        run.stopped = true;
    }
    run.endNs = clock.nsecsElapsed();
    finished = true;
    canceller.join();
    run.cancelledNs = cancelledNs;
    control.setProgressCallback(nullptr);
    return run;
}

Outcome CancelBench::cancelledReport(
    const QString &name, bool save, Stage stage, double intoStageMs)
{
    qint64 unused = -1;
    const Plan made = plan(-1, &unused, &unused);
    if (!made.made())
        throw std::runtime_error(made.text.toStdString());
    const QString file = m_dir.filePath(QStringLiteral("%1.pdf").arg(name));
    const ReportRun run = report(made, save, file, stage, intoStageMs);
    Outcome outcome;
    outcome.stage = name;
    outcome.cancelledAt = QStringLiteral("%1 ms into it").arg(intoStageMs, 0, 'f', 0);
    if (run.cancelledNs >= 0)
        outcome.stoppedMs = msBetween(run.cancelledNs, run.endNs);
    if (!run.stopped)
        outcome.note = QStringLiteral("not stopped: the report ended first");
    else if (run.shownFirst)
        outcome.note = QStringLiteral("not stopped: the first page came first");
    outcome.removalMs = removePlan(made);
    outcome.rowsLeft = planRowsLeft(m_db);
    if (save)
        outcome.filesLeft = int(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size());
    return outcome;
}

QList<Outcome> CancelBench::run()
{
    QList<Outcome> outcomes;
    qint64 unused = -1;
    qint64 wholeNs = -1;
    const Plan whole = plan(-1, &unused, &wholeNs);
    removePlan(whole);
    const double wholeMs = wholeNs / 1e6;
    for (const int percent : { 25, 50, 75 })
        outcomes.append(cancelledPlan(percent, wholeMs));

    // The stages of an uncancelled save and preview, to cancel halfway through each.
    const Plan made = plan(-1, &unused, &unused);
    const ReportRun save
        = report(made, true, m_dir.filePath(QStringLiteral("whole.pdf")), Stage::Reading, -1);
    const ReportRun preview = report(made, false, QString(), Stage::Reading, -1);
    removePlan(made);
    QFile::remove(m_dir.filePath(QStringLiteral("whole.pdf")));
    const auto half = [](const ReportRun &run, Stage stage, Stage next) {
        const auto from = run.stageNs.find(stage);
        const auto to = run.stageNs.find(next);
        const qint64 end = to != run.stageNs.end() ? to->second : run.endNs;
        return from == run.stageNs.end() ? 0.0 : msBetween(from->second, end) / 2;
    };
    out() << QStringLiteral("  uncancelled: plan %1 s, save as PDF %2 s (reading %3 s, layout %4 "
                            "s, writing %5 s), preview's first page %6 s")
                 .arg(wholeMs / 1000, 0, 'f', 2)
                 .arg(save.endNs / 1e9, 0, 'f', 2)
                 .arg(2 * half(save, Stage::Reading, Stage::Layout) / 1000, 0, 'f', 2)
                 .arg(2 * half(save, Stage::Layout, Stage::Writing) / 1000, 0, 'f', 2)
                 .arg(2 * half(save, Stage::Writing, Stage::Shown) / 1000, 0, 'f', 2)
                 .arg(preview.endNs / 1e9, 0, 'f', 2)
          << Qt::endl;
    outcomes.append(cancelledReport(QStringLiteral("queries"), true, Stage::Reading,
        half(save, Stage::Reading, Stage::Layout)));
    outcomes.append(cancelledReport(
        QStringLiteral("layout"), true, Stage::Layout, half(save, Stage::Layout, Stage::Writing)));
    // A preview's first page comes within milliseconds: cancelled as it starts.
    outcomes.append(cancelledReport(QStringLiteral("preview"), false, Stage::Reading, 0));
    outcomes.append(cancelledReport(
        QStringLiteral("save"), true, Stage::Writing, half(save, Stage::Writing, Stage::Shown)));
    return outcomes;
}

void printOutcomes(const QString &scale, const QString &engine, const QList<Outcome> &outcomes)
{
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9  %10")
                 .arg(QStringLiteral("scale"), -6)
                 .arg(QStringLiteral("engine"), -10)
                 .arg(QStringLiteral("stage"), -8)
                 .arg(QStringLiteral("cancelled at"), -16)
                 .arg(QStringLiteral("stopped_ms"), 10)
                 .arg(QStringLiteral("removal_ms"), 10)
                 .arg(QStringLiteral("idle_ms"), 8)
                 .arg(QStringLiteral("rows_left"), 9)
                 .arg(QStringLiteral("files_left"), 10)
                 .arg(QStringLiteral("note"))
          << Qt::endl;
    for (const Outcome &o : outcomes) {
        const auto ms = [](double value) {
            return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', 1);
        };
        const double idle = o.stoppedMs < 0 ? -1 : o.stoppedMs + o.removalMs;
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9  %10")
                     .arg(scale, -6)
                     .arg(engine, -10)
                     .arg(o.stage, -8)
                     .arg(o.cancelledAt, -16)
                     .arg(ms(o.stoppedMs), 10)
                     .arg(ms(o.removalMs), 10)
                     .arg(ms(idle), 8)
                     .arg(o.rowsLeft, 9)
                     .arg(o.filesLeft < 0 ? QStringLiteral("-") : QString::number(o.filesLeft), 10)
                     .arg(o.note)
              << Qt::endl;
    }
}

void measure(
    const QString &program, const QString &url, const DemoScale &scale, const QString &engine)
{
    const QString connection = QStringLiteral("krd-bench-cancel");
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        loadBenchDemo(db, scale, engine);
        BenchServer server(program, db, url, operatorCode);
        const QList<Outcome> outcomes = CancelBench(server.client(), db, scale).run();
        printOutcomes(scale.name, engine, outcomes);
        server.process().stop();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

int main(int argc, char *argv[])
{
    // The preview is a dialog: without a screen it runs offscreen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Time from cancelling an output command to idle, per stage."));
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
