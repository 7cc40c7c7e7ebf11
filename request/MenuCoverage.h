#pragma once

#include "request/ConsumptionRequest.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Whether the menus (CARDAPIO) of the branches a request selects reach the
// end of its period: a plan counts the fixed consumption for every day while
// the menus of a branch that end earlier plan nothing after their last day.
namespace MenuCoverage {

// The warning to give before the plan is requested, empty when every branch
// of `branchKeys` has menus up to the request's last day or the request asks
// for no menu consumption. Throws std::runtime_error when the query fails.
QString warning(
    const QSqlDatabase &db, const ConsumptionRequest &request, const QStringList &branchKeys);

} // namespace MenuCoverage
