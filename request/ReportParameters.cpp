#include "request/ReportParameters.h"

#include "contract/PlanViews.h"
#include "platform/data/TParams.h"
#include "services/vrx/Ajusta.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/Replicate.h"

namespace {

const QString orderParameter = QStringLiteral("P_ORDENA");

// A blank text as an empty string: a null one would reach the report's
// queries as SQL NULL.
QString blankAsEmpty(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

void setString(TParams &params, const QString &name, const QString &value)
{
    if (TParam *param = params.FindParam(name))
        param->SetAsString(blankAsEmpty(value));
}

QString kindLetter(bool ticked, const QString &letter)
{
    return ticked ? letter : QStringLiteral("X");
}

} // namespace

namespace ReportParameters {

DishRange dishRange(const ConsumptionRequest &request, const TDBPicture &picture)
{
    const int reached = picture.TamAcNivel(picture.Nivel(request.dishTo));
    const int full = picture.TamAcNivel(QString::number(picture.GetTtNiveis()));
    DishRange range { request.dishFrom.trimmed(),
        request.dishTo.trimmed() + Replicate(QStringLiteral("z"), full - reached) };
    if (EmptyString(range.first))
        range.first = Ajusta(QStringLiteral("0"), picture.TamAcNivel(QStringLiteral("1")));
    if (EmptyString(range.last))
        range.last = Ajusta(QStringLiteral("z"), full);
    return range;
}

QString order(const ConsumptionRequest &request, const TParams &params)
{
    switch (request.order) {
    case ConsumptionRequest::Order::Code:
        return QStringLiteral("0");
    case ConsumptionRequest::Order::Alphabetical:
        return QStringLiteral("1");
    case ConsumptionRequest::Order::Unset:
        break;
    }
    const TParam *own = params.FindParam(orderParameter);
    return own ? own->AsString() : QString();
}

QStringList viewsRead(const ConsumptionRequest &request, const TParams &params)
{
    return PlanViews::viewsRead(params, order(request, params) == QLatin1String("1"));
}

// With no ordering chosen the report keeps its own P_ORDENA.
void fill(TParams &params, const ConsumptionRequest &request, const RequestContext &context,
    const Plan &plan)
{
    setString(params, QStringLiteral("P_DTINICIAL"), request.dateFromText);
    setString(params, QStringLiteral("P_DTFINAL"), request.dateToText);
    const DishRange dishes = dishRange(request, context.dishPicture);
    setString(params, QStringLiteral("P_CDPRATINI"), dishes.first);
    setString(params, QStringLiteral("P_CDPRATFIN"), dishes.last);
    if (TParam *levels = params.FindParam(QStringLiteral("P_TAMNIV")))
        levels->SetAsInteger(context.productPicture.GetTtNiveis());
    setString(params, QStringLiteral("P_NRLISTAPROD"), plan.productList);
    setString(params, QStringLiteral("P_CDRECINICIALSEL"), request.dishFrom);
    setString(params, QStringLiteral("P_CDRECFINALSEL"), request.dishTo);
    setString(params, orderParameter, order(request, params));
    const QString number = blankAsEmpty(plan.plan.mid(1));
    setString(params, QLatin1String(PlanViews::productSummaryParameter), number);
    PlanViews::setViewParameters(params, plan.views, number);
    setString(params, QStringLiteral("P_CARDAPIO"), kindLetter(request.menu, QStringLiteral("C")));
    setString(params, QStringLiteral("P_FIXO"), kindLetter(request.fixed, QStringLiteral("F")));
    setString(
        params, QStringLiteral("P_PERCAPITA"), kindLetter(request.perCapita, QStringLiteral("P")));
}

} // namespace ReportParameters
