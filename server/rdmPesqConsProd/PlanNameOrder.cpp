#include "server/rdmPesqConsProd/PlanNameOrder.h"

#include "platform/data/SqlCollation.h"

#include <QString>
#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// The names of `codes` (blank for a code the table lacks) from a select of
// code and name, each given its place among them: equal names share it.
std::vector<int> nameRanks(PlanDatabase &database, const QString &sql, const PlanCodes &codes)
{
    std::vector<QString> names(size_t(codes.size()));
    database.select(sql, {}, [&](const PlanDatabase::Row &row) {
        const int number = codes.find(row.text(0));
        if (number != PlanCodes::none) {
            const std::string_view name = row.text(1);
            names[size_t(number)] = QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
    });
    std::vector<int> byName(names.size());
    std::iota(byName.begin(), byName.end(), 0);
    const auto less = [&](int a, int b) {
        const int order = SqlCollation::compare(names[size_t(a)], names[size_t(b)]);
        return order != 0 ? order < 0 : names[size_t(a)] < names[size_t(b)];
    };
    std::sort(byName.begin(), byName.end(), less);
    std::vector<int> ranks(names.size());
    int rank = 0;
    for (size_t i = 0; i < byName.size(); ++i) {
        if (i > 0 && names[size_t(byName[i])] != names[size_t(byName[i - 1])])
            ++rank;
        ranks[size_t(byName[i])] = rank;
    }
    return ranks;
}

int kindRank(char kind)
{
    return kind == 'C' ? 1 : kind == 'P' ? 2 : 3;
}

} // namespace

void PlanNameOrder::readNames(PlanDatabase &database, const PlanAggregator &plan)
{
    // Whole tables: a few thousand short rows cost less than a list of keys.
    m_branchNames = nameRanks(
        database, QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL"), plan.branches());
    m_dishNames
        = nameRanks(database, QStringLiteral("SELECT CDPRATO, NMPRATO FROM PRATO"), plan.dishes());
    m_productNames = nameRanks(
        database, QStringLiteral("SELECT CDPRODUTO, NMPRODUTO FROM PRODUTO"), plan.products());
}

std::vector<qint32> PlanNameOrder::order(
    const PlanAggregator &plan, const std::vector<PlanAggregator::Row> &rows) const
{
    const std::vector<int> branchCodes = plan.branches().ranks();
    const std::vector<int> dishCodes = plan.dishes().ranks();
    const std::vector<int> trees = plan.productRanks();
    // The blank dish of "P" and "F" (no name, no code) before every other.
    const auto dishName = [&](int dish) { return dish < 0 ? -1 : m_dishNames[size_t(dish)]; };
    const auto dishCode = [&](int dish) { return dish < 0 ? -1 : dishCodes[size_t(dish)]; };
    const auto key = [&](qint32 i) {
        const PlanAggregator::Row &row = rows[size_t(i)];
        return std::make_tuple(m_branchNames[size_t(row.branch)], branchCodes[size_t(row.branch)],
            kindRank(row.kind), dishName(row.dish), dishCode(row.dish),
            m_productNames[size_t(row.product)], trees[size_t(row.product)], i);
    };
    std::vector<qint32> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return key(a) < key(b); });
    return order;
}
