#pragma once

#include "platform/data/SqlDialect.h"
#include "server/rdmPesqConsProd/PlanAggregator.h"
#include "server/rdmPesqConsProd/PlanDatabase.h"
#include "server/rdmPesqConsProd/PlanRequest.h"

#include <QStringList>

// Reads the inputs of one plan into a PlanAggregator with lean, selective
// queries: the selected products (every product of level `leafLevel` for
// "T", else the listed ones that exist) with their tree codes, the product
// groups (level-1 products, whose codes are `groupLength` long; 0: as long as
// the shortest of them), and for the requested kinds only the
// rows of the chosen branches, services and days: menus and the recipes of
// the dishes on them, planned diners and per-capita norms, fixed daily
// quantities. Lists of keys reach SQL as one bound JSON parameter each
// (SelectionString::keyTable). Runs inside the caller's reading transaction;
// throws DbError.
class PlanReader
{
public:
    PlanReader(PlanDatabase &database, const SqlDialect &dialect, const PlanRequest &request,
        const QStringList &branches, int leafLevel, int groupLength);

    void readInto(PlanAggregator &plan);

private:
    // The filter of branches, services and (when `day` is given) days on a
    // source whose columns are named; appends its values to `values`.
    QString filter(const QString &branch, const QString &service, const QString &day,
        QByteArrayList &values) const;
    QString keyTable() const { return SelectionString::keyTable(m_dialect); }

    void readProducts(PlanAggregator &plan);
    void readGroups(PlanAggregator &plan);
    void readMenus(PlanAggregator &plan);
    void readRecipes(PlanAggregator &plan);
    void readPerCapita(PlanAggregator &plan);
    void readFixed(PlanAggregator &plan);

    PlanDatabase &m_database;
    const SqlDialect &m_dialect;
    const PlanRequest &m_request;
    SelectionString m_branches;
    int m_leafLevel;
    int m_groupLength;
};
