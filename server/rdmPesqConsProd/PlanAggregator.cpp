/*
 * Collects the inputs of a plan as sums keyed by pairs of small numbers and turns them into sorted
 * rows. The add functions translate codes to numbers through the PlanCodes tables and fold each
 * branch and service into one slot number, which the menu, diner, norm and fixed sums share.
 * Selected products must come first and menus before recipes, since lines that name an unknown
 * product or dish are dropped on arrival. rows() merges the slots into branches, serviceRows()
 * keeps them apart, and productRows() sums what rows() returned. Percentage and rounding are
 * applied after the summing, once per row.
 */
#include "server/rdmPesqConsProd/PlanAggregator.h"

#include "db/DbError.h"
#include "server/rdmPesqConsProd/PlanQuantity.h"

#include <algorithm>
#include <tuple>

namespace {

QString text(std::string_view code)
{
    return QString::fromUtf8(code.data(), qsizetype(code.size()));
}

// a + b; `what` names the sum when it is out of range (built only then).
template <typename Describe> qint64 sum(qint64 a, qint64 b, Describe what)
{
    const std::optional<qint64> total = PlanQuantity::added(a, b);
    if (!total)
        throw DbError(QStringLiteral("the sum of %1 is out of range").arg(what()));
    return *total;
}

} // namespace

void PlanAggregator::selectProduct(std::string_view product, std::string_view tree)
{
    // A repeated product gets its old number back, so selecting it again replaces its tree code.
    // The tree list grows in step with the numbers and stays indexable by product number.
    const int number = m_products.add(product);
    if (size_t(number) >= m_productTrees.size())
        m_productTrees.resize(size_t(number) + 1);
    m_productTrees[size_t(number)] = tree.empty() ? std::string(product) : std::string(tree);
}

void PlanAggregator::addGroup(std::string_view tree, std::string_view product)
{
    // A tree code given twice keeps only the last product, because insert overwrites.
    m_groups.insert(QByteArray(tree.data(), qsizetype(tree.size())),
        QByteArray(product.data(), qsizetype(product.size())));
}

// Uses the leading part of the tree code as the key: with a group length of 3, tree 0010203 looks
// up 001. The returned view points into m_groups, so it holds only until the groups change.
std::string_view PlanAggregator::groupOf(int product) const
{
    const std::string &tree = m_productTrees[size_t(product)];
    if (m_groupLength <= 0 || tree.size() < size_t(m_groupLength))
        return {};
    // fromRawData wraps the tree's own characters without copying them, which is enough for a key
    // that lives only during this lookup.
    const auto found = m_groups.constFind(QByteArray::fromRawData(tree.data(), m_groupLength));
    return found == m_groups.cend() ? std::string_view()
                                    : std::string_view(found->constData(), size_t(found->size()));
}

std::vector<int> PlanAggregator::productRanks() const
{
    return PlanCodes::ranksOf(m_productTrees);
}

int PlanAggregator::slotOf(int branch, int service)
{
    const Key pair = key(branch, service);
    const auto found = m_slotNumbers.constFind(pair);
    if (found != m_slotNumbers.cend())
        return *found;
    // m_slots and m_slotNumbers are inverses: a slot's number is its index in m_slots, so both
    // must be extended together.
    const int slot = int(m_slots.size());
    m_slots.push_back(pair);
    m_slotNumbers.insert(pair, slot);
    return slot;
}

void PlanAggregator::addMenu(
    std::string_view branch, std::string_view service, std::string_view dish, qint64 portions)
{
    // The slot keeps the service in the key because serviceRows() needs it; byBranch() drops it
    // later for rows(). A new key starts at 0, so repeated lines for a dish simply add up.
    const int slot = slotOf(m_branches.add(branch), m_services.add(service));
    qint64 &total = m_portions[key(slot, m_dishes.add(dish))];
    total = sum(total, portions, [&] {
        return QStringLiteral("the portions of dish %1 at branch %2").arg(text(dish), text(branch));
    });
}

void PlanAggregator::addRecipeLine(
    std::string_view dish, std::string_view product, qint64 perPortion)
{
    // Looks up without adding: a dish on no menu or a product that was not selected must not get a
    // number here.
    const int dishNumber = m_dishes.find(dish);
    const int productNumber = m_products.find(product);
    if (dishNumber == PlanCodes::none || productNumber == PlanCodes::none)
        return;
    // Grows to all dishes known by now in one step. m_recipes can still be shorter than m_dishes,
    // which is why its readers check the dish number against its size.
    if (m_recipes.size() <= size_t(dishNumber))
        m_recipes.resize(size_t(m_dishes.size()));
    std::vector<RecipeLine> &lines = m_recipes[size_t(dishNumber)];
    for (RecipeLine &line : lines) {
        // Keeps one line per product in a recipe: 1500 and then 500 for the same product become a
        // single 2000. addMenuRows() emits a row per line, so a duplicate line would become a
        // duplicate row.
        if (line.product == productNumber) {
            line.perPortion = sum(line.perPortion, perPortion, [&] {
                return QStringLiteral("the recipe of dish %1 for product %2")
                    .arg(text(dish), text(product));
            });
            return;
        }
    }
    lines.push_back({ productNumber, perPortion });
}

void PlanAggregator::addDiners(std::string_view branch, std::string_view service, qint64 diners)
{
    qint64 &total = m_diners[slotOf(m_branches.add(branch), m_services.add(service))];
    total = sum(total, diners, [&] {
        return QStringLiteral("the diners of service %1 at branch %2")
            .arg(text(service), text(branch));
    });
}

void PlanAggregator::addPerCapita(
    std::string_view branch, std::string_view service, std::string_view product, qint64 perDiner)
{
    // Checked before slotOf(), so that an unselected product does not enter its branch or service
    // in the tables.
    const int productNumber = m_products.find(product);
    if (productNumber == PlanCodes::none)
        return;
    // Stored unmultiplied, because the diners of the slot may still arrive or grow. Repeated norms
    // stay separate entries and are added up in perCapitaSums().
    m_norms.push_back(
        { slotOf(m_branches.add(branch), m_services.add(service)), productNumber, perDiner });
}

void PlanAggregator::addFixed(
    std::string_view branch, std::string_view service, std::string_view product, qint64 daily)
{
    const int productNumber = m_products.find(product);
    if (productNumber == PlanCodes::none)
        return;
    const int slot = slotOf(m_branches.add(branch), m_services.add(service));
    // Stays a daily figure; rows() and serviceRows() bring in the days, so the same inputs can
    // serve several adjustments.
    qint64 &total = m_fixed[key(slot, productNumber)];
    total = sum(total, daily, [&] {
        return QStringLiteral("the fixed quantities of product %1 at branch %2")
            .arg(text(product), text(branch));
    });
}

// Replaces the slot in each key by that slot's branch and adds up the keys that now coincide. If
// slots 0 and 1 both belong to branch 0, (0, 5) = 100 and (1, 5) = 50 become (0, 5) = 150.
template <typename Describe>
QHash<PlanAggregator::Key, qint64> PlanAggregator::byBranch(
    const QHash<Key, qint64> &bySlot, Describe what) const
{
    QHash<Key, qint64> sums;
    sums.reserve(bySlot.size());
    for (auto it = bySlot.cbegin(); it != bySlot.cend(); ++it) {
        const int branch = high(m_slots[size_t(high(it.key()))]);
        qint64 &total = sums[key(branch, low(it.key()))];
        total = sum(total, it.value(), [&] { return what(branch, low(it.key())); });
    }
    return sums;
}

std::vector<PlanAggregator::Row> PlanAggregator::rows(const Adjustment &adjustment) const
{
    const Ranks ranks { m_branches.ranks(), m_dishes.ranks(), productRanks() };
    // A copy, since the recipes are sorted by product rank here while m_recipes keeps its input
    // order.
    std::vector<std::vector<RecipeLine>> recipes = m_recipes;
    // An upper bound for the reservation, as several norms or services may fall into one row. The
    // menu rows, one per recipe line, are counted further down.
    size_t rowCount = m_fixed.size() + m_norms.size();
    for (std::vector<RecipeLine> &lines : recipes) {
        std::sort(lines.begin(), lines.end(), [&](const RecipeLine &a, const RecipeLine &b) {
            return ranks.products[size_t(a.product)] < ranks.products[size_t(b.product)];
        });
    }
    const QHash<Key, qint64> portions = byBranch(m_portions, [&](int branch, int dish) {
        return QStringLiteral("the portions of dish %1 at branch %2")
            .arg(text(m_dishes.code(dish)), text(m_branches.code(branch)));
    });
    const QHash<Key, qint64> fixedSums = byBranch(m_fixed, [&](int branch, int product) {
        return QStringLiteral("the fixed quantities of product %1 at branch %2")
            .arg(text(m_products.code(product)), text(m_branches.code(branch)));
    });
    const QHash<Key, qint64> perCapita = byBranch(perCapitaSums(), [&](int branch, int product) {
        return QStringLiteral("the per-capita quantity of product %1 at branch %2")
            .arg(text(m_products.code(product)), text(m_branches.code(branch)));
    });
    const std::vector<Key> menus = inCodeOrder(portions, ranks, ranks.dishes);
    const std::vector<Key> fixed = inCodeOrder(fixedSums, ranks, ranks.products);
    const std::vector<Key> perDiner = inCodeOrder(perCapita, ranks, ranks.products);
    for (const Key k : menus)
        rowCount += size_t(low(k)) < recipes.size() ? recipes[size_t(low(k))].size() : 0;

    std::vector<Row> rows;
    rows.reserve(rowCount);
    size_t m = 0, f = 0, p = 0;
    // Gives the rank of the branch at position i. Past the end it gives the number of branches,
    // one above the highest rank, so an exhausted list cannot win the minimum while another still
    // has keys.
    auto rankAt = [&](const std::vector<Key> &keys, size_t i) {
        return i < keys.size() ? ranks.branches[size_t(high(keys[i]))] : m_branches.size();
    };
    // Branch by branch in code order: its "C", then "P", then "F" rows.
    for (;;) {
        // With three branches, menus at ranks 0 and 2 and fixed quantities at rank 1 give 0, 1, 2
        // and then 3, which ends the loop. A branch without keys is passed over. The minimum comes
        // from one of the lists, so each round consumes at least one key.
        const int rank = std::min({ rankAt(menus, m), rankAt(fixed, f), rankAt(perDiner, p) });
        if (rank == m_branches.size())
            break;
        for (; rankAt(menus, m) == rank; ++m)
            addMenuRows(rows, menus[m], portions.value(menus[m]), recipes, adjustment);
        for (; rankAt(perDiner, p) == rank; ++p)
            addRow(rows, 'P', perDiner[p], perCapita.value(perDiner[p]), 1, adjustment);
        // Only the fixed sums are daily, so they alone take the days as their factor.
        for (; rankAt(fixed, f) == rank; ++f)
            addRow(rows, 'F', fixed[f], fixedSums.value(fixed[f]), adjustment.days, adjustment);
    }
    return rows;
}

std::vector<PlanAggregator::Key> PlanAggregator::inCodeOrder(
    const QHash<Key, qint64> &sums, const Ranks &ranks, const std::vector<int> &lowRanks)
{
    std::vector<Key> keys;
    keys.reserve(size_t(sums.size()));
    for (auto k = sums.keyBegin(); k != sums.keyEnd(); ++k)
        keys.push_back(*k);
    // Packs both ranks into one number, so that a single comparison orders by branch first: ranks
    // (1, 0) give 2^32, which is above the 7 of ranks (0, 7).
    auto order
        = [&](Key k) { return key(ranks.branches[size_t(high(k))], lowRanks[size_t(low(k))]); };
    std::sort(keys.begin(), keys.end(), [&](Key a, Key b) { return order(a) < order(b); });
    return keys;
}

void PlanAggregator::addMenuRows(std::vector<Row> &rows, Key menu, qint64 portions,
    const std::vector<std::vector<RecipeLine>> &recipes, const Adjustment &adjustment) const
{
    const int dish = low(menu);
    if (size_t(dish) >= recipes.size())
        return; // no recipe line of a selected product
    // rows() has sorted these lines by product rank, so appending them in turn keeps the print
    // order.
    for (const RecipeLine &line : recipes[size_t(dish)]) {
        // An overflow in the multiplication and a result that does not fit both leave `planned`
        // empty and end in the same error.
        const std::optional<qint64> quantity = PlanQuantity::multiplied(portions, line.perPortion);
        const std::optional<qint64> planned = quantity
            ? PlanQuantity::planned(*quantity, 1, adjustment.percentage, adjustment.roundUp)
            : std::nullopt;
        if (!planned)
            throw DbError(QStringLiteral("the quantity of product %1 of dish %2 at branch %3"
                                         " does not fit NUMERIC(15, 4)")
                              .arg(text(m_products.code(line.product)), text(m_dishes.code(dish)),
                                  text(m_branches.code(high(menu)))));
        rows.push_back({ high(menu), dish, line.product, 'C', *planned });
    }
}

// Appends a "P" or "F" row, whose key is (branch, product) and which has no dish. `sum` already
// covers all services of the branch, so the adjustment acts on the branch total.
void PlanAggregator::addRow(std::vector<Row> &rows, char kind, Key k, qint64 sum, qint64 factor,
    const Adjustment &adjustment) const
{
    const std::optional<qint64> planned
        = PlanQuantity::planned(sum, factor, adjustment.percentage, adjustment.roundUp);
    if (!planned)
        throw DbError(QStringLiteral("the %1 quantity of product %2 at branch %3"
                                     " does not fit NUMERIC(15, 4)")
                          .arg(QString(QLatin1Char(kind)), text(m_products.code(low(k))),
                              text(m_branches.code(high(k)))));
    rows.push_back({ high(k), PlanCodes::none, low(k), kind, *planned });
}

// Works from finished rows, so the adjustment is already in them and is not applied again. The
// rows must come from this object's rows(), since their numbers index its tables.
std::vector<PlanAggregator::ProductRow> PlanAggregator::productRows(
    const std::vector<Row> &rows) const
{
    // (product, dish + 1) for "C"; the blank dish of "P" and "F" as 0, with
    // the kind kept apart by the sign.
    auto sumKey = [](const Row &row) {
        // Dish 0 becomes 1, "P" becomes 0 and "F" becomes -1. key() stores the -1 as an unsigned
        // number and low() gives it back as -1.
        const int low = row.kind == 'C' ? row.dish + 1 : (row.kind == 'P' ? 0 : -1);
        return key(row.product, low);
    };
    QHash<Key, qint64> sums;
    for (const Row &row : rows) {
        qint64 &total = sums[sumKey(row)];
        const std::optional<qint64> added = PlanQuantity::added(total, row.quantity);
        // Both bounds are exclusive, and each running total is tested, not just the last one.
        if (!added || *added >= PlanQuantity::columnLimit || *added <= -PlanQuantity::columnLimit)
            throw DbError(
                QStringLiteral("the %1 quantity of product %2 summed over branches"
                               " does not fit NUMERIC(15, 4)")
                    .arg(QString(QLatin1Char(row.kind)), text(m_products.code(row.product))));
        total = *added;
    }
    const std::vector<int> ranks = productRanks();
    std::vector<ProductRow> summed;
    summed.reserve(size_t(sums.size()));
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        // Qualified because the local variable hides the function of the same name. The next
        // statement undoes sumKey, turning 1 back into dish 0.
        const int low = PlanAggregator::low(it.key());
        summed.push_back({ high(it.key()), low > 0 ? low - 1 : PlanCodes::none,
            low > 0 ? 'C' : (low == 0 ? 'P' : 'F'), it.value() });
    }
    // Kinds compare as characters, so a product's rows run "C", "F", "P", unlike the order of
    // rows(). Dishes go by number, which is the order they were first seen.
    std::sort(summed.begin(), summed.end(), [&](const ProductRow &a, const ProductRow &b) {
        return std::tuple(ranks[size_t(a.product)], a.kind, a.dish)
            < std::tuple(ranks[size_t(b.product)], b.kind, b.dish);
    });
    return summed;
}

QHash<PlanAggregator::Key, qint64> PlanAggregator::perCapitaSums() const
{
    QHash<Key, qint64> sums;
    // Joins each norm to the diners of its slot. With 100 diners, norms of 20 and 30 for one
    // product give the same total as a single norm of 50.
    for (const Norm &norm : m_norms) {
        const auto diners = m_diners.constFind(norm.slot);
        if (diners == m_diners.cend())
            continue; // no diners planned for that service in the period
        qint64 &total = sums[key(norm.slot, norm.product)];
        const std::optional<qint64> quantity = PlanQuantity::multiplied(*diners, norm.perDiner);
        const std::optional<qint64> added
            = quantity ? PlanQuantity::added(total, *quantity) : std::nullopt;
        if (!added)
            throw DbError(QStringLiteral("the per-capita quantity of product %1 at branch %2"
                                         " is out of range")
                              .arg(text(m_products.code(norm.product)),
                                  text(m_branches.code(high(m_slots[size_t(norm.slot)])))));
        total = *added;
    }
    return sums;
}

std::vector<PlanAggregator::ServiceRow> PlanAggregator::serviceRows(
    const Adjustment &adjustment) const
{
    auto where = [&](int slot, int product) {
        const Key pair = m_slots[size_t(slot)];
        return QStringLiteral("product %1 of service %2 at branch %3")
            .arg(text(m_products.code(product)), text(m_services.code(low(pair))),
                text(m_branches.code(high(pair))));
    };
    QHash<Key, qint64> menu; // (slot, product), dishes summed
    for (auto it = m_portions.cbegin(); it != m_portions.cend(); ++it) {
        const int slot = high(it.key());
        const int dish = low(it.key());
        if (size_t(dish) >= m_recipes.size())
            continue;
        // Each dish of the slot that uses the product adds to one total. Line order does not
        // matter to a sum, so m_recipes is read unsorted.
        for (const RecipeLine &line : m_recipes[size_t(dish)]) {
            const std::optional<qint64> quantity
                = PlanQuantity::multiplied(it.value(), line.perPortion);
            qint64 &total = menu[key(slot, line.product)];
            const std::optional<qint64> added
                = quantity ? PlanQuantity::added(total, *quantity) : std::nullopt;
            if (!added)
                throw DbError(QStringLiteral("the menu quantity of %1 is out of range")
                                  .arg(where(slot, line.product)));
            total = *added;
        }
    }
    const QHash<Key, qint64> perCapita = perCapitaSums();
    std::vector<ServiceRow> rows;
    rows.reserve(size_t(menu.size() + perCapita.size() + m_fixed.size()));
    // Adjusts each finished total once. Rounded up together, two dishes needing 0.4 units each
    // take 1 unit; rounded one by one they would take 2.
    auto append = [&](char kind, const QHash<Key, qint64> &sums, qint64 factor) {
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            const int slot = high(it.key());
            const std::optional<qint64> planned = PlanQuantity::planned(
                it.value(), factor, adjustment.percentage, adjustment.roundUp);
            if (!planned)
                throw DbError(QStringLiteral("the %1 quantity of %2 does not fit NUMERIC(15, 4)")
                                  .arg(QString(QLatin1Char(kind)), where(slot, low(it.key()))));
            const Key pair = m_slots[size_t(slot)];
            rows.push_back({ high(pair), low(pair), low(it.key()), kind, *planned });
        }
    };
    append('C', menu, 1);
    append('P', perCapita, 1);
    append('F', m_fixed, adjustment.days);

    const std::vector<int> branchRanks = m_branches.ranks();
    const std::vector<int> serviceRanks = m_services.ranks();
    const std::vector<int> productRanks = this->productRanks();
    // Spelled out because "F" sorts before "P" as a character, while these rows put "P" first.
    auto kindRank = [](char kind) { return kind == 'C' ? 0 : (kind == 'P' ? 1 : 2); };
    auto order = [&](const ServiceRow &row) {
        return std::tuple(branchRanks[size_t(row.branch)], serviceRanks[size_t(row.service)],
            kindRank(row.kind), productRanks[size_t(row.product)]);
    };
    // Branch, service, kind and product are unique together, so the hash's iteration order does
    // not show in the result.
    std::sort(rows.begin(), rows.end(),
        [&](const ServiceRow &a, const ServiceRow &b) { return order(a) < order(b); });
    return rows;
}
