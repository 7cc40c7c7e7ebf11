#include "request/RequestScope.h"

#include "contract/SelectionString.h"
#include "request/ReportParameters.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        throw std::runtime_error(
            (QStringLiteral("scope: ") + query.lastError().text()).toStdString());
    return query;
}

std::vector<QStringList> rowsOf(
    const QSqlDatabase &db, const QString &sql, int columns, const QVariantList &values = {})
{
    std::vector<QStringList> rows;
    QSqlQuery query = run(db, sql, values);
    while (query.next()) {
        QStringList row;
        for (int column = 0; column < columns; ++column)
            row.append(query.value(column).toString());
        rows.push_back(row);
    }
    return rows;
}

QSet<QString> keysOfList(const ConsumptionRequest::ListChoice &choice)
{
    const QStringList listed = SelectionString::parse(choice.selection).keys();
    return QSet<QString>(listed.cbegin(), listed.cend());
}

} // namespace

RequestScope RequestScope::of(const QSqlDatabase &db, const ConsumptionRequest &request,
    const RequestContext &context, const QStringList &branchKeys)
{
    return RequestScopeSource(db).scopeOf(request, context, branchKeys);
}

RequestScopeSource::RequestScopeSource(const QSqlDatabase &db)
    : m_db(db)
{ }

void RequestScopeSource::forget()
{
    m_read = false;
    m_menusRead = false;
}

void RequestScopeSource::read(int productLevel)
{
    if (m_read && productLevel == m_productLevel)
        return;
    const auto branchRows = [this](const QString &sql) {
        std::vector<BranchRow> rows;
        for (const QStringList &row : rowsOf(m_db, sql, 3))
            rows.push_back({ row.at(0), row.at(1), row.at(2) });
        return rows;
    };
    m_services = branchRows(QStringLiteral("SELECT CDFILIAL, CDSERVFILI, '' FROM SERVICO"));
    m_leaves.clear();
    for (const QStringList &row :
        rowsOf(m_db, QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = ?"), 1,
            { productLevel }))
        m_leaves.append(row.at(0));
    m_recipeProducts.clear();
    for (const QStringList &row :
        rowsOf(m_db, QStringLiteral("SELECT CDPRATO, CDPRODUTO FROM FICHATEC"), 2))
        m_recipeProducts[row.at(0)].append(row.at(1));
    m_perCapita
        = branchRows(QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRODUTO FROM PERCAPITA"));
    m_fixed = branchRows(QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRODUTO FROM CONSFIXO"));
    m_productLevel = productLevel;
    m_read = true;
}

void RequestScopeSource::readMenus(const QDate &from, const QDate &to)
{
    if (m_menusRead && from == m_menusFrom && to == m_menusTo)
        return;
    m_menus.clear();
    for (const QStringList &row : rowsOf(m_db,
             QStringLiteral("SELECT DISTINCT CDFILIAL, CDSERVFILI, CDPRATO FROM CARDAPIO"
                            " WHERE DTCARDAPIO BETWEEN ? AND ?"),
             3, { from, to }))
        m_menus.push_back({ row.at(0), row.at(1), row.at(2) });
    m_menusFrom = from;
    m_menusTo = to;
    m_menusRead = true;
}

RequestScope RequestScopeSource::scopeOf(
    const ConsumptionRequest &request, const RequestContext &context, const QStringList &branchKeys)
{
    read(context.productPicture.GetTtNiveis());
    RequestScope scope;
    const QSet<QString> branches(branchKeys.cbegin(), branchKeys.cend());
    QSet<QString> services;
    if (request.services.all) {
        for (const BranchRow &row : m_services) {
            if (branches.isEmpty() || branches.contains(row.branch))
                services.insert(row.branch + row.service);
        }
    } else {
        services = keysOfList(request.services);
    }
    const QSet<QString> products = request.products.all
        ? QSet<QString>(m_leaves.cbegin(), m_leaves.cend())
        : keysOfList(request.products);
    scope.branches = int(branches.size());
    scope.services = int(services.size());
    scope.products = int(products.size());
    scope.days = int(request.dateFrom.daysTo(request.dateTo)) + 1;

    // The products of each row whose service and product are selected: one
    // plan row per branch and product.
    const auto branchProductRows = [&](const std::vector<BranchRow> &rows) {
        QSet<QString> planRows;
        for (const BranchRow &row : rows) {
            if (services.contains(row.branch + row.service) && products.contains(row.product))
                planRows.insert(row.branch + u'|' + row.product);
        }
        return qint64(planRows.size());
    };

    if (request.menu) {
        readMenus(request.dateFrom, request.dateTo);
        const ReportParameters::DishRange range
            = ReportParameters::dishRange(request, context.dishPicture);
        QSet<QString> dishes;
        QSet<QString> branchDishes;
        for (const BranchRow &menu : m_menus) {
            const QString &dish = menu.product;
            if (services.contains(menu.branch + menu.service) && dish >= range.first
                && dish <= range.last) {
                dishes.insert(dish);
                branchDishes.insert(menu.branch + u'|' + dish);
            }
        }
        scope.dishes = int(dishes.size());
        QHash<QString, qint64> recipeProducts; // by dish, among the selected products
        for (const QString &dish : dishes) {
            qint64 count = 0;
            for (const QString &product : m_recipeProducts.value(dish))
                count += products.contains(product) ? 1 : 0;
            recipeProducts.insert(dish, count);
        }
        for (const QString &branchDish : branchDishes)
            scope.estimatedRows += recipeProducts.value(branchDish.section(u'|', 1));
    }
    if (request.perCapita)
        scope.estimatedRows += branchProductRows(m_perCapita);
    if (request.fixed)
        scope.estimatedRows += branchProductRows(m_fixed);
    return scope;
}

QString RequestScope::toJson() const
{
    return QStringLiteral("{\"branches\": %1, \"services\": %2, \"products\": %3, "
                          "\"dishes\": %4, \"days\": %5, \"estimatedRows\": %6}")
        .arg(branches)
        .arg(services)
        .arg(products)
        .arg(dishes)
        .arg(days)
        .arg(estimatedRows);
}
