#include "server/rdmPesqConsProd/PlanNameOrder.h"

#include "platform/data/SqlCollation.h"

#include <QString>
#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The names of `codes` (blank for a code the table lacks) from a select of
// code and name, each given its place among them: equal names share it.
// Each name's place among `names` in pt-BR order: equal names share it.
std::vector<int> ranksOfNames(const std::vector<QString> &names)
{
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

// The names of `codes` (blank for a code the table lacks) from a select of
// code and name, each given its place among them.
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
    return ranksOfNames(names);
}

quint64 serviceKey(int branch, int service)
{
    return (quint64(quint32(branch)) << 32) | quint32(service);
}

int kindRank(char kind)
{
    return kind == 'C' ? 0 : kind == 'P' ? 1 : 2;
}

// The place of each item in the order of its name's rank and then its
// code's rank.
std::vector<int> placesBy(const std::vector<int> &nameRanks, const std::vector<int> &codeRanks)
{
    std::vector<int> byOrder(nameRanks.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::stable_sort(byOrder.begin(), byOrder.end(), [&](int a, int b) {
        return std::pair(nameRanks[size_t(a)], codeRanks[size_t(a)])
            < std::pair(nameRanks[size_t(b)], codeRanks[size_t(b)]);
    });
    std::vector<int> places(byOrder.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        places[size_t(byOrder[i])] = int(i);
    return places;
}

} // namespace

void PlanNameOrder::readNames(PlanDatabase &database, const PlanAggregator &plan, Orders orders)
{
    if (!orders.plan && !orders.byService)
        return;
    // Whole tables: a few thousand short rows cost less than a list of keys.
    m_branchNames = nameRanks(
        database, QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL"), plan.branches());
    m_productNames = nameRanks(
        database, QStringLiteral("SELECT CDPRODUTO, NMPRODUTO FROM PRODUTO"), plan.products());
    if (orders.plan)
        m_dishNames = nameRanks(
            database, QStringLiteral("SELECT CDPRATO, NMPRATO FROM PRATO"), plan.dishes());
    if (orders.byService)
        readServiceNames(database, plan);
}

void PlanNameOrder::readServiceNames(PlanDatabase &database, const PlanAggregator &plan)
{
    std::vector<quint64> keys;
    std::vector<QString> names;
    database.select(QStringLiteral("SELECT CDFILIAL, CDSERVFILI, NMSERVICO FROM SERVICO"), {},
        [&](const PlanDatabase::Row &row) {
            const int branch = plan.branches().find(row.text(0));
            const int service = plan.services().find(row.text(1));
            if (branch == PlanCodes::none || service == PlanCodes::none)
                return;
            const std::string_view name = row.text(2);
            keys.push_back(serviceKey(branch, service));
            names.push_back(QString::fromUtf8(name.data(), qsizetype(name.size())));
        });
    const std::vector<int> ranks = ranksOfNames(names);
    m_serviceNames.clear();
    for (size_t i = 0; i < keys.size(); ++i)
        m_serviceNames.insert(keys[i], ranks[i]);
}

std::vector<qint32> PlanNameOrder::serviceOrder(
    const PlanAggregator &plan, const std::vector<PlanAggregator::ServiceRow> &rows) const
{
    const std::vector<int> branchCodes = plan.branches().ranks();
    const std::vector<int> serviceCodes = plan.services().ranks();
    const std::vector<int> trees = plan.productRanks();
    // Each row's key once, so that the sort looks nothing up; a service
    // without a name in SERVICO sorts as the blank name, first.
    using Key = std::tuple<int, int, int, int, int, int, int, qint32>;
    std::vector<Key> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlanAggregator::ServiceRow &row = rows[i];
        keys[i] = Key(m_branchNames[size_t(row.branch)], branchCodes[size_t(row.branch)],
            m_serviceNames.value(serviceKey(row.branch, row.service), -1),
            serviceCodes[size_t(row.service)], kindRank(row.kind),
            m_productNames[size_t(row.product)], trees[size_t(row.product)], qint32(i));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<qint32> order(rows.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = std::get<7>(keys[i]);
    return order;
}

std::vector<qint32> PlanNameOrder::order(
    const PlanAggregator &plan, const std::vector<PlanAggregator::Row> &rows) const
{
    // Each branch, dish and product gets one number for its place by name
    // and then code; a row's place is then one whole number, cheap to sort.
    const std::vector<int> branches = placesBy(m_branchNames, plan.branches().ranks());
    const std::vector<int> dishes = placesBy(m_dishNames, plan.dishes().ranks());
    const std::vector<int> products = placesBy(m_productNames, plan.productRanks());
    const quint64 dishCount = quint64(dishes.size()) + 1; // the blank dish of "P" and "F" first
    const quint64 productCount = quint64(products.size());
    std::vector<std::pair<quint64, qint32>> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlanAggregator::Row &row = rows[i];
        const quint64 dish = row.dish < 0 ? 0 : quint64(dishes[size_t(row.dish)]) + 1;
        const quint64 place
            = ((quint64(branches[size_t(row.branch)]) * 3 + quint64(kindRank(row.kind))) * dishCount
                  + dish)
                * productCount
            + quint64(products[size_t(row.product)]);
        keyed[i] = { place, qint32(i) };
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<qint32> order(rows.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
    return order;
}
