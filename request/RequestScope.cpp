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

// The keys of a list choice, or of every row of `allSql` (key in column 0,
// its branch in column 1) among `branches`.
QSet<QString> keysOf(const ConsumptionRequest::ListChoice &choice, const QSqlDatabase &db,
    const QString &allSql, const QSet<QString> &branches)
{
    QSet<QString> keys;
    if (!choice.all) {
        const QStringList listed = SelectionString::parse(choice.selection).keys();
        return QSet<QString>(listed.cbegin(), listed.cend());
    }
    QSqlQuery query = run(db, allSql);
    while (query.next()) {
        if (branches.isEmpty() || branches.contains(query.value(1).toString()))
            keys.insert(query.value(0).toString());
    }
    return keys;
}

// The products of each row of `sql` (branch, service, product) whose
// service and product are selected: one plan row per branch and product.
qint64 branchProductRows(const QSqlDatabase &db, const QString &sql, const QSet<QString> &services,
    const QSet<QString> &products)
{
    QSet<QString> rows;
    QSqlQuery query = run(db, sql);
    while (query.next()) {
        const QString branch = query.value(0).toString();
        const QString product = query.value(2).toString();
        if (services.contains(branch + query.value(1).toString()) && products.contains(product))
            rows.insert(branch + u'|' + product);
    }
    return rows.size();
}

} // namespace

RequestScope RequestScope::of(const QSqlDatabase &db, const ConsumptionRequest &request,
    const RequestContext &context, const QStringList &branchKeys)
{
    RequestScope scope;
    const QSet<QString> branches(branchKeys.cbegin(), branchKeys.cend());
    const QSet<QString> services = keysOf(request.services, db,
        QStringLiteral("SELECT CDFILIAL || CDSERVFILI, CDFILIAL FROM SERVICO"), branches);
    const QString leaves
        = QStringLiteral("SELECT CDPRODUTO, '' FROM PRODUTO WHERE CDNVPRODUTO = %1")
              .arg(context.productPicture.GetTtNiveis());
    const QSet<QString> products = keysOf(request.products, db, leaves, {});
    scope.branches = int(branches.size());
    scope.services = int(services.size());
    scope.products = int(products.size());
    scope.days = int(request.dateFrom.daysTo(request.dateTo)) + 1;

    const ReportParameters::DishRange range
        = ReportParameters::dishRange(request, context.dishPicture);
    QSet<QString> dishes;
    QSet<QString> branchDishes;
    QSqlQuery menus = run(db,
        QStringLiteral("SELECT DISTINCT CDFILIAL, CDSERVFILI, CDPRATO FROM CARDAPIO"
                       " WHERE DTCARDAPIO BETWEEN ? AND ?"),
        { request.dateFrom, request.dateTo });
    while (menus.next()) {
        const QString branch = menus.value(0).toString();
        const QString dish = menus.value(2).toString();
        if (services.contains(branch + menus.value(1).toString()) && dish >= range.first
            && dish <= range.last) {
            dishes.insert(dish);
            branchDishes.insert(branch + u'|' + dish);
        }
    }
    scope.dishes = request.menu ? int(dishes.size()) : 0;

    if (request.menu) {
        QHash<QString, qint64> recipeProducts; // by dish
        QSqlQuery recipes = run(db, QStringLiteral("SELECT CDPRATO, CDPRODUTO FROM FICHATEC"));
        while (recipes.next()) {
            if (dishes.contains(recipes.value(0).toString())
                && products.contains(recipes.value(1).toString()))
                ++recipeProducts[recipes.value(0).toString()];
        }
        for (const QString &branchDish : branchDishes)
            scope.estimatedRows += recipeProducts.value(branchDish.section(u'|', 1));
    }
    if (request.perCapita)
        scope.estimatedRows += branchProductRows(db,
            QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRODUTO FROM PERCAPITA"), services,
            products);
    if (request.fixed)
        scope.estimatedRows += branchProductRows(db,
            QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRODUTO FROM CONSFIXO"), services,
            products);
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
