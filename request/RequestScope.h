#pragma once

#include "request/ConsumptionRequest.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// How much a request covers, read from the reference tables without asking
// for a plan: the branches, services and products it selects, the dishes
// its menus plan in the dish range, its days, and the rows its plan by
// branch and dish would have (one per branch, kind, dish and product: the
// recipes' products of each planned dish, the per-capita and the fixed
// products of each branch, among the selected products).
struct RequestScope
{
    int branches = 0;
    int services = 0;
    int products = 0;
    int dishes = 0;
    int days = 0;
    qint64 estimatedRows = 0;

    // `branchKeys` are the branches the request selects (a group's or the
    // operator's, already resolved). Throws std::runtime_error when a query
    // fails.
    static RequestScope of(const QSqlDatabase &db, const ConsumptionRequest &request,
        const RequestContext &context, const QStringList &branchKeys);

    // {"branches": N, "services": N, "products": N, "dishes": N, "days": N,
    //  "estimatedRows": N}
    QString toJson() const;
};
