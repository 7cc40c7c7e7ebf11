#pragma once

#include "request/ConsumptionRequest.h"

#include <QString>
#include <QStringList>

class TParams;

// The report's query parameters for a consumption request: each parameter
// that the report declares is filled from the request and from the plan's
// two numbers; one it does not declare is passed over.
namespace ReportParameters {

// The two numbers of an accepted plan request, as the server answered them.
struct Plan
{
    QString plan; // the plan string, "_" and the plan number
    QString productList;
    QStringList views; // the plan views it holds (PlanViews)
};

struct DishRange
{
    QString first;
    QString last;
};

// The bounds of the menu rows' dish range, by the dish code picture. A final
// dish of an upper level stands for every dish below it, so it is extended
// with "z" to the full code length; a blank bound becomes the lowest code of
// the first level or the highest code of full length.
DishRange dishRange(const ConsumptionRequest &request, const TDBPicture &dishPicture);

// The order the report prints in: "0" by code, "1" alphabetical, as the
// request says, else the report's own P_ORDENA (empty when it declares none).
QString order(const ConsumptionRequest &request, const TParams &params);

// The plan views the report reads, by the parameters it declares and the
// order it prints in.
QStringList viewsRead(const ConsumptionRequest &request, const TParams &params);

// Fills the dates, dish range, code levels, product list, order, plan
// numbers and kinds that `params` declares.
void fill(TParams &params, const ConsumptionRequest &request, const RequestContext &context,
    const Plan &plan);

} // namespace ReportParameters
