// Figures of the report designer, offscreen:
//
//     krd-bench-designer [--rows 30000] [--moves 200] [--scale medium] [--shot FILE.png]
//
// - opening: the largest stored report (by the length of its definition)
//   put in the designer, shown and painted once;
// - a drag: each mouse move of a selected item over the page, with the
//   page's repaint (median and worst);
// - the live preview: its first pages of "Consumo planejado por filial e
//   prato" laid out again after an edit, from a plan of --rows rows (median
//   and worst of ten edits);
// - the live preview on a real plan of the demo data at --scale (a real
//   krd-server's plan with the views the report reads; "none" leaves it
//   out), ten edits as above (MediumPlanPreview);
// - --shot: a picture of the designer as it stands after the drag.
//
// The data of the others are the report tests' fixture with one large plan
// added.

#include "bench/designer/MediumPlanPreview.h"
#include "db/DemoScale.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/ReportStore.h"
#include "tests/reports/ReportFixture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>

namespace {

const QString code = QStringLiteral("KRD063");
constexpr int largePlan = 9;
constexpr int largeList = 5;

double elapsedMs(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

struct Figures
{
    QList<double> samples;

    double median()
    {
        std::sort(samples.begin(), samples.end());
        return samples.isEmpty() ? 0 : samples.at(samples.size() / 2);
    }
    double worst() const
    {
        return samples.isEmpty() ? 0 : *std::max_element(samples.cbegin(), samples.cend());
    }
};

StoredReport largestReport(const QSqlDatabase &db)
{
    StoredReport largest;
    qsizetype size = -1;
    for (const StoredReport &report : ReportStore(db).list(code)) {
        const qsizetype length = ReportStore(db).loadVersion(report.id).toJson().size();
        if (length > size) {
            size = length;
            largest = report;
        }
    }
    return largest;
}

void send(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Moves the title item back and forth, a pixel at a time, painting after each move.
Figures dragFigures(ReportDesignerPage &page, int moves)
{
    const ReportDesignerPage::Key title { ReportDesignerPage::Key::Role::Item,
        ReportDefinition::BandKind::Title, 0 };
    const QRectF box = page.rectOf(title);
    page.ensureVisible(box);
    QWidget *viewport = page.viewport();
    const QPoint start = page.viewportPointOf(box.center());
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, start, Qt::NoButton);
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Figures figures;
    for (int m = 1; m <= moves; ++m) {
        const QPoint at = start + QPoint((m % 40) - 20, 0);
        QElapsedTimer clock;
        clock.start();
        send(viewport, QEvent::MouseMove, at, Qt::LeftButton);
        QPixmap shown(viewport->size()); // the whole viewport painted: the worst case
        viewport->render(&shown);
        figures.samples.append(elapsedMs(clock));
    }
    send(viewport, QEvent::MouseButtonRelease, start + QPoint(12, 0), Qt::NoButton);
    return figures;
}

Figures previewFigures(ReportDesigner &designer)
{
    ReportDesignerPreview *preview = designer.livePreview();
    preview->ParamsRequested = [](TParams &params, QString &) {
        QHash<QString, QString> values = ReportFixture::screenValues();
        values.insert(ReportFixture::planValues(QString::number(largePlan)));
        values.insert(QStringLiteral("P_NRLISTAPROD"), QString::number(largeList));
        ReportFixture::apply(params, values);
        return true;
    };
    preview->renew();
    Figures figures;
    for (int edit = 0; edit < 10; ++edit) {
        ReportDefinition def = designer.page()->definition();
        def.titleBand.items[0].y = edit % 2;
        designer.applyEdit(def, QStringLiteral("bench"));
        preview->refresh(); // what the settling timer would start
        figures.samples.append(preview->lastRefreshMs());
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Report designer figures."));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
        QStringLiteral("Rows of the plan the live preview reads."), QStringLiteral("N"),
        QStringLiteral("30000"));
    const QCommandLineOption movesOption(QStringLiteral("moves"),
        QStringLiteral("Mouse moves of the drag."), QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption shotOption(QStringLiteral("shot"),
        QStringLiteral("Saves a picture of the designer."), QStringLiteral("FILE"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
        QStringLiteral("Demo scale of the real plan (small, medium, large; none: left out)."),
        QStringLiteral("NAME"), QStringLiteral("medium"));
    const QCommandLineOption serverOption(QStringLiteral("server"),
        QStringLiteral("The krd-server program."), QStringLiteral("PROGRAM"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("krd-server")));
    parser.addOptions({ rowsOption, movesOption, scaleOption, serverOption, shotOption });
    parser.process(app);
    const QString scaleName = parser.value(scaleOption);
    const std::optional<DemoScale> scale = DemoScale::byName(scaleName);
    if (!scale && scaleName != QLatin1String("none")) {
        QTextStream(stderr) << "unknown scale " << scaleName << " (small, medium, large or none)"
                            << Qt::endl;
        return 2;
    }

    QTextStream out(stdout);
    QTemporaryDir dir;
    QSqlDatabase db = ReportFixture::openSqlite(
        dir.filePath(QStringLiteral("designer.db")), QStringLiteral("designer"));
    ReportFixture::fill(db);
    ReportFixture::addLargePlan(db, largePlan, largeList, parser.value(rowsOption).toInt());
    const StoredReport largest = largestReport(db);

    QElapsedTimer clock;
    clock.start();
    auto designer = std::make_unique<ReportDesigner>(
        code, largest.name, ReportStore(db).load(code, largest.name), db);
    designer->show();
    designer->grab();
    const double openMs = elapsedMs(clock);
    ReportDesignerPage *page = designer->page();
    page->setZoom(ReportDesignerPage::Zoom::Actual);

    Figures drag = dragFigures(*page, parser.value(movesOption).toInt());
    // The live preview on the report whose rows the large plan fills.
    const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");
    ReportDesigner previewed(
        code, byBranchAndDish, ReportStore(db).load(code, byBranchAndDish), db);
    previewed.show();
    Figures preview = previewFigures(previewed);
    if (parser.isSet(shotOption))
        designer->grab().save(parser.value(shotOption));

    out << QStringLiteral("largest stored report: \"%1\"\n").arg(largest.name);
    out << QStringLiteral("  opening (built, shown, painted):   %1 ms  (goal < 300)\n")
               .arg(openMs, 0, 'f', 1);
    out << QStringLiteral(
        "  drag, one move and repaint:        median %1 ms, worst %2 ms  (goal < 16)\n")
               .arg(drag.median(), 0, 'f', 2)
               .arg(drag.worst(), 0, 'f', 2);
    out << QStringLiteral(
        "  live preview, %1 plan rows, %4 pages: median %2 ms, worst %3 ms  (goal < 200)\n")
               .arg(parser.value(rowsOption))
               .arg(preview.median(), 0, 'f', 1)
               .arg(preview.worst(), 0, 'f', 1)
               .arg(previewed.livePreview()->pagesLaidOut());
    if (previewed.livePreview()->pagesLaidOut() == 0)
        out << QStringLiteral("  live preview failed: %1\n")
                   .arg(previewed.livePreview()->message());
    out.flush();
    designer.reset();
    if (scale) {
        try {
            MediumPlanPreview real = MediumPlanPreview::measure(parser.value(serverOption), *scale);
            Figures refresh { real.refreshMs };
            out << QStringLiteral(
                "%1 demo, a real plan of 31 days (%2 CONSPLAN rows, made in %3 s):\n")
                       .arg(scaleName)
                       .arg(real.planRows)
                       .arg(real.planSeconds, 0, 'f', 2);
            out << QStringLiteral(
                "  live preview, %1 pages after an edit: median %2 ms, worst %3 ms  (goal < 200)\n")
                       .arg(real.pages)
                       .arg(refresh.median(), 0, 'f', 1)
                       .arg(refresh.worst(), 0, 'f', 1);
            if (!real.failure.isEmpty())
                out << QStringLiteral("  live preview failed: %1\n").arg(real.failure);
        } catch (const std::exception &error) {
            QTextStream(stderr) << "krd-bench-designer: " << error.what() << Qt::endl;
            return 1;
        }
    }
    db.close();
    return 0;
}
