#include "tests/rdm/ReferencePlan.h"

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace {

QSqlQuery run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
    return query;
}

struct Amount
{
    QString product;
    double quantity;
};

class Reading
{
public:
    Reading(QSqlDatabase db, const ReferencePlan::Filter &filter)
        : m_db(db)
        , m_filter(filter)
    {
        QSqlQuery leaves
            = run(db, QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = 3"));
        while (leaves.next()) {
            const QString product = leaves.value(0).toString();
            if (filter.products.isEmpty() || filter.products.contains(product))
                m_products.insert(product);
        }
    }

    QMap<QString, double> rows()
    {
        if (m_filter.kinds.at(0) == QLatin1Char('C'))
            addMenu();
        if (m_filter.kinds.at(1) == QLatin1Char('F'))
            addFixed();
        if (m_filter.kinds.at(2) == QLatin1Char('P'))
            addPerCapita();
        for (double &quantity : m_rows)
            quantity *= (100 + m_filter.percentage) / 100.0;
        return m_rows;
    }

private:
    bool takes(const QString &branch, const QString &service) const
    {
        return m_filter.branches.contains(branch)
            && (m_filter.services.isEmpty() || m_filter.services.contains(branch + service));
    }

    void add(const QString &branch, const QString &service, const char *kind, const QString &dish,
        const QString &product, double quantity)
    {
        if (!m_products.contains(product))
            return;
        const QString kindCode = QString::fromLatin1(kind);
        const QStringList key = m_filter.byService
            ? QStringList { branch, service, kindCode, product }
            : QStringList { branch, kindCode, dish, product };
        m_rows[key.join(QLatin1Char('|'))] += quantity;
    }

    void addMenu()
    {
        QHash<QString, QList<Amount>> recipes;
        QSqlQuery recipe
            = run(m_db, QStringLiteral("SELECT CDPRATO, CDPRODUTO, QTPORCAO FROM FICHATEC"));
        while (recipe.next())
            recipes[recipe.value(0).toString()].append(
                { recipe.value(1).toString(), recipe.value(2).toDouble() });
        QSqlQuery menu = run(m_db,
            QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRATO, QTREFEICAO FROM CARDAPIO"
                           " WHERE DTCARDAPIO BETWEEN ? AND ?"),
            { m_filter.initial, m_filter.final });
        while (menu.next()) {
            const QString branch = menu.value(0).toString();
            if (!takes(branch, menu.value(1).toString()))
                continue;
            const QString dish = menu.value(2).toString();
            for (const Amount &amount : recipes.value(dish))
                add(branch, menu.value(1).toString(), "C", dish, amount.product,
                    menu.value(3).toDouble() * amount.quantity);
        }
    }

    void addPerCapita()
    {
        QHash<QString, QList<Amount>> norms;
        QSqlQuery norm = run(m_db,
            QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRODUTO, QTPERCAPITA FROM PERCAPITA"));
        while (norm.next())
            norms[norm.value(0).toString() + norm.value(1).toString()].append(
                { norm.value(2).toString(), norm.value(3).toDouble() });
        QSqlQuery diners = run(m_db,
            QStringLiteral("SELECT CDFILIAL, CDSERVFILI, QTREFEICAO FROM PREVREFEICAO"
                           " WHERE DTREFEICAO BETWEEN ? AND ?"),
            { m_filter.initial, m_filter.final });
        while (diners.next()) {
            const QString branch = diners.value(0).toString();
            const QString service = diners.value(1).toString();
            if (!takes(branch, service))
                continue;
            for (const Amount &amount : norms.value(branch + service))
                add(branch, service, "P", QString(), amount.product,
                    diners.value(2).toDouble() * amount.quantity);
        }
    }

    void addFixed()
    {
        const int days = int(m_filter.initial.daysTo(m_filter.final)) + 1;
        QSqlQuery fixed = run(
            m_db, QStringLiteral("SELECT CDFILIAL, CDSERVFILI, CDPRODUTO, QTDIARIA FROM CONSFIXO"));
        while (fixed.next()) {
            const QString branch = fixed.value(0).toString();
            if (takes(branch, fixed.value(1).toString()))
                add(branch, fixed.value(1).toString(), "F", QString(), fixed.value(2).toString(),
                    fixed.value(3).toDouble() * days);
        }
    }

    QSqlDatabase m_db;
    const ReferencePlan::Filter &m_filter;
    QSet<QString> m_products;
    QMap<QString, double> m_rows;
};

} // namespace

QMap<QString, double> ReferencePlan::compute(QSqlDatabase db, const Filter &filter)
{
    return Reading(db, filter).rows();
}

namespace {

// Rows of `sql` keyed by their first four columns, the fifth their quantity.
QMap<QString, double> keyedRows(QSqlDatabase db, const QString &sql, qint64 plan)
{
    QMap<QString, double> rows;
    QSqlQuery query = run(db, sql, { plan });
    while (query.next()) {
        const QString key = QStringList { query.value(0).toString(), query.value(1).toString(),
            query.value(2).toString(), query.value(3).toString() }
                                .join(QLatin1Char('|'));
        rows.insert(key, query.value(4).toDouble());
    }
    return rows;
}

} // namespace

QMap<QString, double> ReferencePlan::planRows(QSqlDatabase db, qint64 plan)
{
    return keyedRows(db,
        QStringLiteral("SELECT CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO FROM CONSPLAN"
                       " WHERE NRCONSPLAN = ?"),
        plan);
}

QMap<QString, double> ReferencePlan::serviceRows(QSqlDatabase db, qint64 plan)
{
    return keyedRows(db,
        QStringLiteral("SELECT CDFILIAL, CDSERVFILI, IDTIPOCONS, CDPRODUTO, QTCONSUMO"
                       " FROM CONSPLANSERV WHERE NRCONSPLAN = ?"),
        plan);
}
