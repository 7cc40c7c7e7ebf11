#pragma once

#include "server/rdmPesqConsProd/PlanCodes.h"

#include <QHash>
#include <QtGlobal>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Sums the inputs of a consumption plan in memory to the grain of CONSPLAN:
// one row per branch, kind, dish and product, days and services summed.
//   "C" the portions of a dish on a branch's menus times the dish's recipe
//       quantity per portion, for every product of the recipe;
//   "P" the planned diners of a branch's service times the service's
//       per-capita quantity of a product, summed over the services;
//   "F" the fixed daily quantities of a branch's services for a product,
//       times the days of the period.
// The same inputs give the plan by service (serviceRows()): one row per
// branch, service, kind and product, days and dishes summed.
// Only selected products enter the plan. Quantities are exact (see
// PlanQuantity); every key occurs once, however the inputs repeat.
//
// The caller reads the inputs with whatever filters the request sets and
// hands them in: first the selected products (with their tree codes) and the
// product groups, then the menus, then the recipes of the dishes on them
// (dishes()), then diners, norms and fixed quantities in any order. Functions that add throw
// DbError when a sum leaves the range of a quantity.
class PlanAggregator
{
public:
    struct Row
    {
        qint32 branch; // in branches()
        qint32 dish; // in dishes(); PlanCodes::none for the blank dish of "P" and "F"
        qint32 product; // in products()
        char kind; // IDTIPOCONS: 'C', 'P' or 'F'
        qint64 quantity; // ten-thousandths
    };

    // One row of the plan summed over branches, for the reports by product.
    struct ProductRow
    {
        qint32 product; // in products()
        qint32 dish; // in dishes(); PlanCodes::none for "P" and "F"
        char kind;
        qint64 quantity; // ten-thousandths
    };

    // One row of the plan by service, for the reports by service.
    struct ServiceRow
    {
        qint32 branch; // in branches()
        qint32 service; // in services()
        qint32 product; // in products()
        char kind;
        qint64 quantity; // ten-thousandths
    };

    struct Adjustment
    {
        int days = 1; // of the period: the factor of daily quantities
        int percentage = 0; // increase of every quantity
        bool roundUp = false; // to whole units
    };

    // A selected product and its tree code (CDARVPROD), which orders the rows;
    // without one, the product code orders them.
    void selectProduct(std::string_view product, std::string_view tree = {});
    // A product group: a level-1 product and its tree code. A product belongs
    // to the group whose tree code is its own first `groupLength` characters.
    void addGroup(std::string_view tree, std::string_view product);
    void setGroupLength(int groupLength) { m_groupLength = groupLength; }
    void addMenu(
        std::string_view branch, std::string_view service, std::string_view dish, qint64 portions);
    void addRecipeLine(std::string_view dish, std::string_view product, qint64 perPortion);
    void addDiners(std::string_view branch, std::string_view service, qint64 diners);
    void addPerCapita(std::string_view branch, std::string_view service, std::string_view product,
        qint64 perDiner);
    void addFixed(
        std::string_view branch, std::string_view service, std::string_view product, qint64 daily);

    const PlanCodes &branches() const { return m_branches; }
    const PlanCodes &dishes() const { return m_dishes; } // the dishes on the menus
    const PlanCodes &products() const { return m_products; } // the selected products
    const PlanCodes &services() const { return m_services; } // service codes of any branch

    // The plan's rows with their final quantities, in the order the reports
    // print them by code: branch, kind ("C", "P", "F"), dish, product tree
    // code. Throws DbError when a quantity does not fit NUMERIC(15, 4).
    std::vector<Row> rows(const Adjustment &adjustment) const;

    // `rows` summed over branches: one row per product, kind and dish, in
    // product tree order. Throws DbError when a sum does not fit NUMERIC(15, 4).
    std::vector<ProductRow> productRows(const std::vector<Row> &rows) const;
    // The plan by service, in the order of branch, service and kind codes
    // ("C", "P", "F") and product tree codes. Each row's exact sum gets the
    // adjustment once, as CONSPLAN's rows get it: with neither percentage nor
    // rounding a branch's rows add up to its CONSPLAN rows exactly; rounded
    // up, each service gets its own whole units. Throws DbError when a
    // quantity does not fit NUMERIC(15, 4).
    std::vector<ServiceRow> serviceRows(const Adjustment &adjustment) const;
    // The product code of the group of a selected product; empty when there
    // is none.
    std::string_view groupOf(int product) const;
    // The place of each selected product (by number) in the order of tree
    // codes, product codes standing in for missing ones.
    std::vector<int> productRanks() const;

private:
    using Key = quint64; // two numbers: (high, low)
    static Key key(int high, int low) { return (Key(quint32(high)) << 32) | quint32(low); }
    static int high(Key k) { return int(k >> 32); }
    static int low(Key k) { return int(quint32(k)); }

    struct RecipeLine
    {
        int product;
        qint64 perPortion;
    };
    struct Norm
    {
        int slot; // (branch, service)
        int product;
        qint64 perDiner;
    };

    struct Ranks
    {
        std::vector<int> branches;
        std::vector<int> dishes;
        std::vector<int> products;
    };

    // The keys of `sums`, (branch, x), in the order of branch and then x
    // codes, `lowRanks` giving the order of x.
    static std::vector<Key> inCodeOrder(
        const QHash<Key, qint64> &sums, const Ranks &ranks, const std::vector<int> &lowRanks);
    void addMenuRows(std::vector<Row> &rows, Key menu, qint64 portions,
        const std::vector<std::vector<RecipeLine>> &recipes, const Adjustment &adjustment) const;
    void addRow(std::vector<Row> &rows, char kind, Key k, qint64 sum, qint64 factor,
        const Adjustment &adjustment) const;
    // (slot, product) sums of the diners times the per-capita norms.
    QHash<Key, qint64> perCapitaSums() const;
    // The number of a (branch, service) pair, adding it when new.
    int slotOf(int branch, int service);
    // Sums keyed (slot, x) summed over the services of each branch: (branch, x).
    template <typename Describe>
    QHash<Key, qint64> byBranch(const QHash<Key, qint64> &bySlot, Describe what) const;

    PlanCodes m_branches;
    PlanCodes m_dishes;
    PlanCodes m_products;
    std::deque<std::string> m_productTrees; // by product
    QHash<QByteArray, QByteArray> m_groups; // tree code -> product code
    int m_groupLength = 0;
    PlanCodes m_services;
    std::vector<Key> m_slots; // slot -> (branch, service)
    QHash<Key, int> m_slotNumbers; // (branch, service) -> slot
    QHash<Key, qint64> m_portions; // (slot, dish)
    std::vector<std::vector<RecipeLine>> m_recipes; // by dish
    QHash<int, qint64> m_diners; // by slot
    std::vector<Norm> m_norms;
    QHash<Key, qint64> m_fixed; // (slot, product), daily
};
