#pragma once

#include "server/rdmPesqConsProd/PlanAggregator.h"
#include "server/rdmPesqConsProd/PlanDatabase.h"

#include <QHash>
#include <vector>

// The rows of a plan in the order the reports print them alphabetically:
// branch name, branch code, kind ("C", "P", "F"), dish name (blank when the
// dish has none or for "P" and "F"), dish code, product name, product tree
// code. Names compare in the pt-BR order of SqlCollation, as PostgreSQL's
// "pt-BR-x-icu" does (ICU's rules; names ICU finds equal in byte order);
// codes in byte order. The server writes each row's place in CONSPLANALFA, so
// that a report reads the plan in this order from an index instead of
// sorting every row before the first.
class PlanNameOrder
{
public:
    // The orders that names are read for.
    struct Orders
    {
        bool plan = false; // order(): branch, dish and product names
        bool byService = false; // serviceOrder(): branch, service and product names
    };

    // Reads the names that `orders` need of the plan's branches, dishes,
    // services and products, inside the plan's reading snapshot (the same one
    // as its inputs). Throws DbError.
    void readNames(PlanDatabase &database, const PlanAggregator &plan, Orders orders);

    // The positions in `rows` (0-based) in alphabetical order.
    std::vector<qint32> order(
        const PlanAggregator &plan, const std::vector<PlanAggregator::Row> &rows) const;
    // The positions in `rows` of the plan by service in its alphabetical
    // order: branch name and code, service name and code, kind, product name
    // and tree code.
    std::vector<qint32> serviceOrder(
        const PlanAggregator &plan, const std::vector<PlanAggregator::ServiceRow> &rows) const;

private:
    void readServiceNames(PlanDatabase &database, const PlanAggregator &plan);

    std::vector<int> m_branchNames; // rank of each branch's name, by branch number
    std::vector<int> m_dishNames; // by dish number
    std::vector<int> m_productNames; // by product number
    QHash<quint64, int> m_serviceNames; // rank of a branch's service name, by (branch, service)
};
