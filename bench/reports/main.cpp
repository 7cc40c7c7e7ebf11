// Figures of the report engine on a consumption plan of growing size: the
// stored report "Consumo planejado por filial e prato" (one detail line per
// plan row) on SQLite, from its query to each output, for the streamed
// engine beside the whole-document pipeline it replaced.
//
//     krd-bench-reports [--rows 10000,100000,440000] [--pdf-rows 440000]
//                       [--reference-rows 440000] [--keep DIR]
//
// For each size and step (query to its first row, first page, whole layout,
// text, CSV, PDF) the seconds and the peak memory of the step (the process's
// peak is reset before each step), both pipelines side by side with their
// ratio, and whether the text and CSV outputs of both are byte for byte the
// same.

#include "bench/reports/WholeDocument.h"
#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportCsvWriter.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPdfWriter.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportQueryRunner.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/ReportTextWriter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace {

const QString code = QStringLiteral("KRD063");
const QString reportName = QStringLiteral("Consumo planejado por filial e prato");

// Runs a statement without parameters and turns a failure into an exception carrying the statement
// and the driver's message, which main prints before it ends the run.
void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(
            (sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

// A memory figure of the process in KiB: "VmHWM" (the peak resident memory
// since the last reset) or "VmRSS" (the resident memory now).
long memoryKb(const QByteArray &figure)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match, so a longer name with the same beginning is not taken. A
        // line such as "VmHWM:   20480 kB" is cut after the colon, trimmed and split at the blank,
        // which gives 20480.
        if (line.startsWith(figure + ':'))
            return line.mid(figure.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long peakMemoryKb()
{
    return memoryKb("VmHWM");
}

long residentMemoryKb()
{
    return memoryKb("VmRSS");
}

// Gives freed memory back first, so that what an earlier step left in the
// allocator does not count as this step's.
void resetPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // If the file cannot be opened the peak is not reset, and the step's figure then includes the
    // highest use of the steps before it.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A plan of `rows` rows: 300 branches, menu rows of 40 dishes over 2 000
// products, a per-capita and a fixed share; all products in list 1.
void fillPlan(QSqlDatabase db, int rows)
{
    // One transaction holds all the inserts; on its own, each would be a commit to disk and
    // filling a large plan would take far longer.
    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO PRODUTO VALUES (?, ?, ?, 3, 'kg')"));
    for (int p = 0; p < 2000; ++p) {
        // Padded to a fixed width, B00000 to B01999, so that sorting the codes as text also sorts
        // them by number.
        insert.addBindValue(QStringLiteral("B%1").arg(p, 5, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("0101%1").arg(p, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Produto de teste número %1").arg(p));
        insert.exec();
    }
    // Copies the products from their table, so it has to run after the loop that fills it.
    insert.prepare(QStringLiteral("INSERT INTO LISTAPROD SELECT 1, CDPRODUTO FROM PRODUTO"));
    insert.exec();
    insert.prepare(QStringLiteral("INSERT INTO FILIAL VALUES (?, ?, 'N', '2025-03-03')"));
    for (int f = 0; f < 300; ++f) {
        insert.addBindValue(QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Filial %1").arg(f));
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO PRATO VALUES (?, ?, 'P')"));
    for (int d = 0; d < 40; ++d) {
        insert.addBindValue(QStringLiteral("001%1").arg(d, 4, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("Prato %1").arg(d));
        insert.exec();
    }
    // NRLINHA numbers the rows in the reports' code order (branch, kind C, P,
    // F, dish, product), as the server numbers a plan's rows.
    struct PlanRow
    {
        QString branch;
        int kindRank;
        QString kind;
        QString dish;
        QString product;
        double quantity;
    };
    // The rows are made in an order that differs from that of the report, so they are collected
    // and sorted before they get their line numbers.
    QList<PlanRow> plan;
    plan.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // Every run of 300 rows gives each branch one row of the same kind and dish. Row 3000
        // starts the eleventh run: branch 0000, kind C, dish 0010010 and product B01001. Row 2450
        // lies in the ninth: branch 0050, kind P and no dish.
        const int kind = (r / 300) % 10; // 8 of 10 menu rows
        // The product shifts by one more every 3000 rows. Without that, rows 12000 apart would
        // agree in branch, kind, dish and product, since 12000 is a multiple of the cycles of all
        // four.
        plan.append({ QStringLiteral("%1").arg(r % 300, 4, 10, QLatin1Char('0')),
            kind < 8        ? 1
                : kind == 8 ? 2
                            : 3,
            kind < 8        ? QStringLiteral("C")
                : kind == 8 ? QStringLiteral("P")
                            : QStringLiteral("F"),
            kind < 8 ? QStringLiteral("001%1").arg((r / 300) % 40, 4, 10, QLatin1Char('0'))
                     : QString(),
            QStringLiteral("B%1").arg((r / 3000 + r) % 2000, 5, 10, QLatin1Char('0')),
            1.5 + r % 97 });
    }
    // Kinds are compared by rank because their letters would sort as C, F, P. The codes have fixed
    // widths, so comparing them as text is enough.
    std::sort(plan.begin(), plan.end(), [](const PlanRow &a, const PlanRow &b) {
        return std::tie(a.branch, a.kindRank, a.dish, a.product)
            < std::tie(b.branch, b.kindRank, b.dish, b.product);
    });
    insert.prepare(QStringLiteral("INSERT INTO CONSPLAN (NRCONSPLAN, NRLINHA, CDFILIAL,"
                                  " IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO)"
                                  " VALUES (1, ?, ?, ?, ?, ?, ?)"));
    for (qsizetype r = 0; r < plan.size(); ++r) {
        const PlanRow &row = plan.at(r);
        // Line numbers start at 1 and follow the sorted order.
        insert.addBindValue(r + 1);
        insert.addBindValue(row.branch);
        insert.addBindValue(row.kind);
        // A null QString would be bound as SQL NULL; rows without a dish are to hold an empty
        // text.
        insert.addBindValue(row.dish.isNull() ? QStringLiteral("") : row.dish);
        insert.addBindValue(row.product);
        insert.addBindValue(row.quantity);
        if (!insert.exec())
            break; // a repeated key of the synthetic plan: fewer rows
    }
    exec(db, QStringLiteral("COMMIT"));
}

// Starts from the parameters the report declares and fills in the values that fit fillPlan: plan 1
// and product list 1, the numbers it writes.
TParams planParams(const ReportDefinition &def)
{
    TParams params = def.declaredParams();
    params.ParamByName(QStringLiteral("P_NRCONSPLAN")).SetAsString(QStringLiteral("1"));
    params.ParamByName(QStringLiteral("P_NRLISTAPROD")).SetAsString(QStringLiteral("1"));
    params.ParamByName(QStringLiteral("P_DTINICIAL")).SetAsString(QStringLiteral("01/03/2025"));
    params.ParamByName(QStringLiteral("P_DTFINAL")).SetAsString(QStringLiteral("31/03/2025"));
    return params;
}

// Time and peak memory of one step; -1 marks a value not set.
struct Figure
{
    double seconds = -1;
    long peakMiB = -1;
};

// Runs one step from a reset memory peak.
Figure measure(const std::function<void()> &step)
{
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    // Objects a step creates inside its lambda are destroyed before the clock is read, so closing
    // files and freeing rows counts as part of the step.
    step();
    // The members are initialised from left to right, so the time is taken before the status file
    // is read and does not include that reading.
    return { timer.nsecsElapsed() / 1e9, peakMemoryKb() / 1024 };
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void openForWriting(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.fileName().toStdString() + ": cannot be written");
}

// One line of the printed table. A side left empty was not run at this size and is shown as a
// dash.
struct Step
{
    const char *name;
    std::optional<Figure> reference;
    std::optional<Figure> streamed;
};

QString cell(const std::optional<Figure> &figure, bool seconds)
{
    if (!figure)
        return QStringLiteral("-");
    return seconds ? QString::number(figure->seconds, 'f', 2) : QString::number(figure->peakMiB);
}

// Reference time over streamed time: 12 s against 3 s gives 4.0x, so above 1 the streamed engine
// was faster. A time of zero has no ratio and gives a dash.
QString ratio(const Step &step)
{
    if (!step.reference || !step.streamed || step.streamed->seconds <= 0)
        return QStringLiteral("-");
    return QString::number(step.reference->seconds / step.streamed->seconds, 'f', 1) + u'x';
}

// Runs both pipelines on one database with one definition, one set of parameters and one moment.
// The definition is loaded in the constructor, outside measure, so its loading is in neither
// side's step figures.
class SizeRun
{
public:
    // Members are initialised in the order of their declaration: m_params is made from m_def, so
    // m_def must stay declared before it.
    SizeRun(QSqlDatabase db, const QDir &dir, int rows)
        : m_db(db)
        , m_dir(dir)
        , m_rows(rows)
        , m_def(ReportStore(db).load(code, reportName))
        , m_params(planParams(m_def))
        , m_now(QDateTime::currentDateTime())
    { }

    // The plan size leads the name, as in 10000-streamed.txt, so sizes that share a folder do not
    // overwrite each other.
    QString file(const QString &name) const
    {
        return m_dir.filePath(QStringLiteral("%1-%2").arg(m_rows).arg(name));
    }

    // Fills the streamed side of the table; the positions 0 to 5 are those of the list in runSize.
    // Each step opens its own cursor, so each figure includes running the query and can be
    // compared with the reference, which also queries anew for what it measures.
    void streamed(QList<Step> &steps, bool pdf)
    {
        steps[0].streamed = measure([&] {
            ReportCursor cursor(m_def, m_params, m_db);
            QVariantList row;
            // One row is enough: the step is the wait until the query delivers something.
            cursor.next(row);
        });
        steps[1].streamed = measure([&] {
            ReportCursor cursor(m_def, m_params, m_db);
            ReportLayout layout(m_def, cursor, m_params);
            ReportPage page;
            // Stops after one page, where the reference has to lay out the whole report to have
            // its first.
            layout.nextPage(page);
        });
        steps[2].streamed = measure([&] {
            ReportCursor cursor(m_def, m_params, m_db);
            ReportLayout layout(m_def, cursor, m_params);
            ReportPageStore pages;
            pages.appendAll(layout);
            // Kept for the heading of the table, so pages() is 0 until this step has run.
            m_pages = pages.count();
        });
        steps[3].streamed = measure([&] {
            ReportCursor cursor(m_def, m_params, m_db);
            // Continuous, as the reference text is made by WholeDocument::continuous; paged output
            // would differ by its repeated headers.
            ReportLayout layout(m_def, cursor, m_params, ReportLayout::Mode::Continuous);
            // Both sides must print the same date and time, or the byte comparison could fail on
            // the clock alone.
            layout.setNow(m_now);
            QFile out(file(QStringLiteral("streamed.txt")));
            openForWriting(out);
            ReportTextWriter::write(layout, out);
        });
        steps[4].streamed = measure([&] {
            ReportCursor cursor(m_def, m_params, m_db);
            QFile out(file(QStringLiteral("streamed.csv")));
            openForWriting(out);
            ReportCsvWriter::write(m_def, cursor, out);
        });
        // Without PDF the last step stays empty.
        if (pdf)
            steps[5].streamed = measure([&] {
                ReportCursor cursor(m_def, m_params, m_db);
                ReportLayout layout(m_def, cursor, m_params);
                ReportPageStore pages;
                // The layout runs to its end into the store before the file is opened, and the
                // figure covers both parts.
                pages.appendAll(layout);
                QFile out(file(QStringLiteral("streamed.pdf")));
                openForWriting(out);
                ReportPdfWriter::write(layout.format(), pages, out, reportName);
            });
    }

    void reference(QList<Step> &steps, bool pdf)
    {
        // Reads the complete result, since this pipeline has no first row before it has all of
        // them.
        steps[0].reference = measure([&] { ReportQueryRunner::run(m_def, m_params, m_db); });
        // The preview of the whole-document pipeline showed its first page
        // after every page was laid out (and drawn).
        steps[1].reference = measure([&] {
            const ReportData data = ReportQueryRunner::run(m_def, m_params, m_db);
            WholeDocument::paginate(m_def, data, m_params, m_now);
        });
        // Copied, not measured again: for this pipeline the first page and the whole layout are
        // the same work.
        steps[2].reference = steps[1].reference;
        steps[3].reference = measure([&] {
            const ReportData data = ReportQueryRunner::run(m_def, m_params, m_db);
            QFile out(file(QStringLiteral("reference.txt")));
            openForWriting(out);
            // The laid-out pages, the text and its UTF-8 form are each built whole in memory
            // before the file receives them.
            out.write(WholeDocument::text(WholeDocument::continuous(m_def, data, m_params, m_now))
                          .toUtf8());
        });
        steps[4].reference = measure([&] {
            const ReportData data = ReportQueryRunner::run(m_def, m_params, m_db);
            QFile out(file(QStringLiteral("reference.csv")));
            openForWriting(out);
            out.write(WholeDocument::csv(m_def, data));
        });
        if (pdf)
            steps[5].reference = measure([&] {
                const ReportData data = ReportQueryRunner::run(m_def, m_params, m_db);
                const WholeDocument::Document doc
                    = WholeDocument::paginate(m_def, data, m_params, m_now);
                QPdfWriter writer(file(QStringLiteral("reference.pdf")));
                // WholeDocument::paint takes its scale from the device's resolution, so this has
                // to be set before painting.
                writer.setResolution(1200);
                WholeDocument::paint(doc, writer);
            });
    }

    // The real preview on screen: the time to its first page, the longest
    // the event loop waited while the preview laid out the rest in the
    // background (what a user feels as stutter), and the resident memory
    // before it opened, at its peak and after it was closed.
    struct PreviewFigures
    {
        double firstPageSeconds = 0;
        double allPagesSeconds = 0;
        double longestWaitMs = 0;
        long beforeMiB = 0;
        long peakMiB = 0;
        long afterMiB = 0;
    };

    PreviewFigures preview()
    {
        PreviewFigures f;
        // Comes before the reading below, because it also gives freed memory back; otherwise
        // leftovers of earlier steps would count as memory in use before the preview.
        resetPeakMemory();
        f.beforeMiB = residentMemoryKb() / 1024;
        QElapsedTimer timer;
        timer.start();
        {
            // Built after the clock starts, so creating the cursor is part of the time to the
            // first page. The preview takes ownership of the cursor.
            auto preview = std::make_unique<ReportPreview>(
                m_def, m_params, std::make_unique<ReportCursor>(m_def, m_params, m_db), m_now);
            preview->resize(1000, 800);
            preview->show();
            // Handles the events that show() has queued, painting among them, before the first
            // page is timed.
            QCoreApplication::processEvents();
            f.firstPageSeconds = timer.nsecsElapsed() / 1e9;
            // A timer that should tick every millisecond: how late it comes
            // is how long the preview kept the event loop.
            QElapsedTimer sinceTick;
            sinceTick.start();
            QTimer tick;
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                // The gap since the previous tick, which includes the timer's own millisecond: if
                // the loop is held for 40 ms, the next tick records about 40.
                f.longestWaitMs = std::max(f.longestWaitMs, sinceTick.nsecsElapsed() / 1e6);
                sinceTick.restart();
                // exit() works on a running loop, so the test sits inside the tick: even a preview
                // that already knows its page count is left through one tick.
                if (preview->pageCountKnown())
                    QCoreApplication::exit(0);
            });
            tick.start();
            QCoreApplication::exec();
            f.allPagesSeconds = timer.nsecsElapsed() / 1e9;
            // Read before the preview closes, so that the peak covers the preview at work.
            f.peakMiB = peakMemoryKb() / 1024;
            preview->reject();
            QCoreApplication::processEvents();
        }
        // The preview is destroyed by now; this handles what its destruction left in the queue.
        // Only after that is freed memory given back, so that the last figure shows what is still
        // held and not what the allocator keeps.
        QCoreApplication::processEvents();
        malloc_trim(0);
        f.afterMiB = residentMemoryKb() / 1024;
        return f;
    }

    // Meaningful once both pipelines have run at this size: each step closes its file at its end,
    // so both are complete on disk by then.
    bool same(const QString &suffix) const
    {
        return readFile(file(QStringLiteral("reference.") + suffix))
            == readFile(file(QStringLiteral("streamed.") + suffix));
    }

    int pages() const { return m_pages; }

private:
    QSqlDatabase m_db;
    const QDir m_dir;
    const int m_rows;
    const ReportDefinition m_def;
    const TParams m_params;
    const QDateTime m_now;
    int m_pages = 0;
};

void runSize(int rows, int pdfRows, int referenceRows, const QDir &dir, QTextStream &out)
{
    // A connection name of its own for each size, which also names the database file in the
    // folder.
    const QString connection = QStringLiteral("bench%1").arg(rows);
    {
        QSqlDatabase db = DatabaseUrl::parse(
            QStringLiteral("sqlite:") + dir.filePath(connection + QStringLiteral(".db")))
                              .open(connection);
        // The order counts: the tables must exist before reports and plan go into them, and
        // SizeRun loads the stored report in its constructor.
        Migrations::init(db);
        installDemoReports(db);
        fillPlan(db, rows);
        // The order is fixed: streamed() and reference() fill these entries by position.
        QList<Step> steps { { "query", {}, {} }, { "first page", {}, {} },
            { "whole layout", {}, {} }, { "text", {}, {} }, { "csv", {}, {} }, { "pdf", {}, {} } };
        SizeRun run(db, dir, rows);
        run.streamed(steps, rows <= pdfRows);
        const SizeRun::PreviewFigures preview = run.preview();
        // Larger plans run through the streamed engine alone; their outputs are reported as not
        // compared and their reference columns hold dashes.
        const bool withReference = rows <= referenceRows;
        if (withReference)
            run.reference(steps, rows <= pdfRows);
        out << QStringLiteral("\n%1 plan rows, %2 pages; text %3, csv %4\n")
                   .arg(rows)
                   .arg(run.pages())
                   .arg(!withReference                       ? QStringLiteral("not compared")
                           : run.same(QStringLiteral("txt")) ? QStringLiteral("identical")
                                                             : QStringLiteral("DIFFERENT"))
                   .arg(!withReference                       ? QStringLiteral("not compared")
                           : run.same(QStringLiteral("csv")) ? QStringLiteral("identical")
                                                             : QStringLiteral("DIFFERENT"));
        out << "  step           ref_s   new_s   ratio  ref_MiB  new_MiB\n";
        for (const Step &step : steps)
            out << QStringLiteral("  %1 %2 %3 %4 %5 %6\n")
                       .arg(QString::fromLatin1(step.name), -12)
                       .arg(cell(step.reference, true), 7)
                       .arg(cell(step.streamed, true), 7)
                       .arg(ratio(step), 7)
                       .arg(cell(step.reference, false), 8)
                       .arg(cell(step.streamed, false), 8);
        out << QStringLiteral("  preview: first page %1 s, every page %2 s, longest wait of the"
                              " event loop %3 ms; resident MiB before %4, peak %5, after closing"
                              " %6\n")
                   .arg(preview.firstPageSeconds, 0, 'f', 2)
                   .arg(preview.allPagesSeconds, 0, 'f', 2)
                   .arg(preview.longestWaitMs, 0, 'f', 1)
                   .arg(preview.beforeMiB)
                   .arg(preview.peakMiB)
                   .arg(preview.afterMiB);
        // Shows the table of this size at once, so it is not lost from view if a later and larger
        // one fails.
        out.flush();
        db.close();
    }
    // Outside the block on purpose: Qt wants no QSqlDatabase or query of a connection alive when
    // it is removed, and the block has destroyed both db and the copy held by SizeRun.
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is created, which picks the platform then. The preview can
    // so be measured without a display, while a platform chosen by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Report engine figures on growing consumption plans."));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
        QStringLiteral("Plan sizes, comma separated."), QStringLiteral("LIST"),
        QStringLiteral("10000,100000,440000"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf-rows"),
        QStringLiteral("Largest plan also written as PDF."), QStringLiteral("N"),
        QStringLiteral("440000"));
    const QCommandLineOption referenceOption(QStringLiteral("reference-rows"),
        QStringLiteral("Largest plan also run through the whole-document reference."),
        QStringLiteral("N"), QStringLiteral("440000"));
    parser.addOption(rowsOption);
    parser.addOption(pdfOption);
    const QCommandLineOption keepOption(QStringLiteral("keep"),
        QStringLiteral("Folder that keeps the databases and outputs (default: a temporary one)."),
        QStringLiteral("DIR"));
    parser.addOption(referenceOption);
    parser.addOption(keepOption);
    parser.process(app);

    // Removed with everything in it when main returns, so databases and outputs last beyond the
    // run just when a folder to keep them is given.
    QTemporaryDir temporary;
    const QDir dir(parser.isSet(keepOption) ? parser.value(keepOption) : temporary.path());
    QTextStream out(stdout);
    out << "Seconds and peak MiB of each step: ref = whole-document pipeline, new = streamed.\n";
    try {
        // Sizes run in the order given, and empty entries are skipped: "10000,,100000" gives two
        // runs.
        for (const QString &size : parser.value(rowsOption).split(u',', Qt::SkipEmptyParts))
            runSize(size.toInt(), parser.value(pdfOption).toInt(),
                parser.value(referenceOption).toInt(), dir, out);
    } catch (const std::exception &error) {
        // The first error ends the whole run with exit code 1; tables of the sizes already
        // finished have been printed.
        std::fprintf(stderr, "krd-bench-reports: %s\n", error.what());
        return 1;
    }
    return 0;
}
