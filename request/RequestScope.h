#pragma once

#include "request/ConsumptionRequest.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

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
    // fails. Reads every table it needs once (RequestScopeSource).
    static RequestScope of(const QSqlDatabase &db, const ConsumptionRequest &request,
        const RequestContext &context, const QStringList &branchKeys);

    // {"branches": N, "services": N, "products": N, "dishes": N, "days": N,
    //  "estimatedRows": N}
    QString toJson() const;
};

// The reference rows a scope is counted from, read at the first count and
// kept, so that a screen counts its scope again at each change of its
// filters from memory: only a new period reads its menus (CARDAPIO) again.
// forget() drops them all, to be read at the next count.
class RequestScopeSource
{
public:
    explicit RequestScopeSource(const QSqlDatabase &db);

    // As RequestScope::of; throws std::runtime_error when a query fails.
    RequestScope scopeOf(const ConsumptionRequest &request, const RequestContext &context,
        const QStringList &branchKeys);
    void forget();

private:
    struct BranchRow // a service, per-capita or fixed row: branch, service, product
    {
        QString branch;
        QString service;
        QString product;
    };
    void read(int productLevel);
    void readMenus(const QDate &from, const QDate &to);

    QSqlDatabase m_db;
    bool m_read = false;
    int m_productLevel = -1;
    std::vector<BranchRow> m_services; // product empty
    QStringList m_leaves; // the last-level products
    QHash<QString, QStringList> m_recipeProducts; // by dish
    std::vector<BranchRow> m_perCapita;
    std::vector<BranchRow> m_fixed;
    bool m_menusRead = false;
    QDate m_menusFrom;
    QDate m_menusTo;
    std::vector<BranchRow> m_menus; // product: the dish
};
