#include "bench/designer/MediumPlanPreview.h"

#include "bench/common/BenchServer.h"
#include "bench/plan/PlanArguments.h"
#include "contract/PlanViews.h"
#include "contract/RemoteMethods.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/ReportStore.h"
#include "platform/rpc/Value.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

constexpr int periodDays = 31;
const QString code = QStringLiteral("KRD063");
const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");
const QString connection = QStringLiteral("krd-bench-designer-medium");

struct Plan
{
    qint64 number = 0;
    qint64 list = 0;
};

Plan requestPlan(rpc::Client &client, const QDate &first, const QDate &last,
    const QStringList &views, double &seconds)
{
    QList<rpc::Argument> args = allOfPeriodPlanArguments(
        first, last, QString::fromLatin1(DemoLoader::operatorAll), views);
    QElapsedTimer clock;
    clock.start();
    const rpc::Value answer
        = client.call(PesqConsProdContract::proConsPlanVisoes().qualifiedName(), args);
    seconds = clock.nsecsElapsed() / 1e9;
    const QString planText = answer.toArray().value(0).toString();
    if (!planText.startsWith(u'_'))
        throw std::runtime_error(
            QStringLiteral("the server refused the plan: %1").arg(planText).toStdString());
    return { planText.mid(1).toLongLong(), answer.toArray().value(1).toString().toLongLong() };
}

qint64 planRows(QSqlDatabase db, qint64 plan)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = ?"));
    query.addBindValue(plan);
    return query.exec() && query.next() ? query.value(0).toLongLong() : 0;
}

void measureOn(const QString &serverProgram, QSqlDatabase db, const QString &url,
    const DemoScale &scale, MediumPlanPreview &figures)
{
    loadBenchDemo(db, scale, QStringLiteral("SQLite"));
    BenchServer server(serverProgram, db, url, QString::fromLatin1(DemoLoader::operatorAll));
    const ReportDefinition def = ReportStore(db).load(code, byBranchAndDish);
    const QStringList views = PlanViews::viewsRead(def.declaredParams(), false);
    // From the first menu day of the first branch, as the plan benchmark.
    const QDate first = DemoLoader::baseDate().addDays(-(scale.days / 4));
    const QDate last = first.addDays(periodDays - 1);
    const Plan plan = requestPlan(server.client(), first, last, views, figures.planSeconds);
    figures.planRows = planRows(db, plan.number);

    ReportDesigner designer(code, byBranchAndDish, def, db);
    designer.show();
    ReportDesignerPreview *preview = designer.livePreview();
    preview->ParamsRequested = [&](TParams &params, QString &) {
        setPlanReportParams(params, plan.number, plan.list, first, last, views);
        return true;
    };
    preview->renew();
    for (int edit = 0; edit < 10; ++edit) {
        ReportDefinition edited = designer.page()->definition();
        edited.titleBand.items[0].y = edit % 2;
        designer.applyEdit(edited, QStringLiteral("bench"));
        preview->refresh(); // what the settling timer would start
        figures.refreshMs.append(preview->lastRefreshMs());
    }
    figures.pages = preview->pagesLaidOut();
    if (figures.pages == 0)
        figures.failure = preview->message();
}

} // namespace

MediumPlanPreview MediumPlanPreview::measure(const QString &serverProgram, const DemoScale &scale)
{
    MediumPlanPreview figures;
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("medium.db"));
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        measureOn(serverProgram, db, url, scale, figures);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return figures;
}
