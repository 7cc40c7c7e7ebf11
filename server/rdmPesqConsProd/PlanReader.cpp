/*
 * Feeds one plan's inputs from the database into the aggregator, row by row, without keeping any
 * itself. Products and product groups are read first, then the sources of the kinds requested,
 * limited to the chosen branches, services and, where the source is dated, days. The recipe step
 * depends on what earlier steps left in the aggregator, so the order of the reads matters. The
 * methods build their SQL text and value list side by side, and the values must stand in the order
 * of the placeholders.
 */
#include "server/rdmPesqConsProd/PlanReader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Up to this many dishes on the menus, their recipes are read by key.
constexpr int maxListedDishes = 256;

// Dates are bound as text, in the form 2024-01-31, because the statements take text values only.
QByteArray isoDate(const QDate &date)
{
    return date.toString(Qt::ISODate).toLatin1();
}

// The numbered codes as a compact JSON array of strings.
QByteArray codesJson(const PlanCodes &codes)
{
    QJsonArray array;
    for (int i = 0; i < codes.size(); ++i)
        array.append(QString::fromStdString(codes.code(i)));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// The database, dialect and request are kept as references and must outlive the reader; the branch
// list is turned into a selection of its own.
PlanReader::PlanReader(PlanDatabase &database, const SqlDialect &dialect,
    const PlanRequest &request, const QStringList &branches, int leafLevel, int groupLength)
    : m_database(database)
    , m_dialect(dialect)
    , m_request(request)
    , m_branches(SelectionString::listOf(branches))
    , m_leafLevel(leafLevel)
    , m_groupLength(groupLength)
{ }

void PlanReader::readInto(PlanAggregator &plan)
{
    readProducts(plan);
    readGroups(plan);
    // Without branches the plan still gets its products and groups, but no menus, diners or
    // quantities.
    if (m_branches.isEmpty())
        return;
    if (m_request.menu) {
        // Menus come before recipes, because the recipe query takes its dish codes from the
        // aggregator.
        readMenus(plan);
        readRecipes(plan);
    }
    if (m_request.perCapita)
        readPerCapita(plan);
    if (m_request.fixed)
        readFixed(plan);
}

// The text begins with WHERE, so it must directly follow the FROM clause, and the caller's list
// must hold no values for placeholders that come later in the statement.
QString PlanReader::filter(
    const QString &branch, const QString &service, const QString &day, QByteArrayList &values) const
{
    QString sql = QStringLiteral(" WHERE %1 IN (%2)").arg(branch, keyTable());
    values << m_branches.keysJson().toUtf8();
    // An empty day name leaves the period out and binds no dates; otherwise both the first and the
    // last day are included.
    if (!day.isEmpty()) {
        sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(day);
        values << isoDate(m_request.initialDate) << isoDate(m_request.finalDate);
    }
    if (!m_request.allServices && !m_request.services.isAll()) {
        // The service keys are matched against branch and service code joined, so a service chosen
        // in one branch does not bring in the same service code of another.
        sql += QStringLiteral(" AND %1 IN (%2)").arg(m_dialect.concat(branch, service), keyTable());
        values << m_request.services.keysJson().toUtf8();
    }
    return sql;
}

void PlanReader::readProducts(PlanAggregator &plan)
{
    QByteArrayList values;
    QString sql = QStringLiteral("SELECT CDPRODUTO, CDARVPROD FROM PRODUTO WHERE ");
    // The text so far ends in WHERE, so either case has to add a condition. The leaf level applies
    // only to the full selection; listed products are taken at whatever level they have.
    if (m_request.products.isAll()) {
        sql += QStringLiteral("CDNVPRODUTO = ?");
        values << QByteArray::number(m_leafLevel);
    } else {
        sql += QStringLiteral("CDPRODUTO IN (%1)").arg(keyTable());
        values << m_request.products.keysJson().toUtf8();
    }
    sql += QStringLiteral(" ORDER BY CDPRODUTO");
    m_database.select(sql, values,
        [&](const PlanDatabase::Row &row) { plan.selectProduct(row.text(0), row.text(1)); });
}

void PlanReader::readGroups(PlanAggregator &plan)
{
    // Zero means no length seen yet: codes of 3, 2 and 4 characters leave 3, 2 and 2. It stays 0
    // when there are no level-1 products.
    size_t shortest = 0;
    m_database.select(
        QStringLiteral("SELECT CDARVPROD, CDPRODUTO FROM PRODUTO WHERE CDNVPRODUTO = 1"), {},
        [&](const PlanDatabase::Row &row) {
            plan.addGroup(row.text(0), row.text(1));
            if (shortest == 0 || row.text(0).size() < shortest)
                shortest = row.text(0).size();
        });
    // Without a product picture, the groups' own codes tell their length.
    plan.setGroupLength(m_groupLength > 0 ? m_groupLength : int(shortest));
}

void PlanReader::readMenus(PlanAggregator &plan)
{
    QByteArrayList values;
    const QString sql
        = QStringLiteral("SELECT C.CDFILIAL, C.CDSERVFILI, C.CDPRATO, C.QTREFEICAO FROM CARDAPIO C")
        + filter(QStringLiteral("C.CDFILIAL"), QStringLiteral("C.CDSERVFILI"),
            QStringLiteral("C.DTCARDAPIO"), values);
    m_database.select(sql, values, [&](const PlanDatabase::Row &row) {
        // Column numbers follow the SELECT list, so the two must change together. A meal count
        // that is not a whole number ends the read with DbError.
        plan.addMenu(row.text(0), row.text(1), row.text(2), row.integer(3));
    });
}

void PlanReader::readRecipes(PlanAggregator &plan)
{
    // With no dish or no product a recipe line has nothing to contribute, so the query is spared.
    if (plan.dishes().size() == 0 || plan.products().size() == 0)
        return;
    // A long list of keys costs more to unpack than reading every recipe
    // (SQLite's json_each takes microseconds a key); the aggregator skips the
    // lines of dishes that are not on the menus.
    QString sql = QStringLiteral("SELECT CDPRATO, CDPRODUTO, QTPORCAO FROM FICHATEC");
    QByteArrayList values;
    // 256 dishes are still bound as one JSON list; with 257 the statement has neither condition
    // nor parameter and reads the whole table.
    if (plan.dishes().size() <= maxListedDishes) {
        sql += QStringLiteral(" WHERE CDPRATO IN (%1)").arg(keyTable());
        values << codesJson(plan.dishes());
    }
    m_database.select(sql, values, [&](const PlanDatabase::Row &row) {
        // The portion arrives in ten-thousandths: 0.0700 is handed over as 700.
        plan.addRecipeLine(row.text(0), row.text(1), row.quantity(2));
    });
}

void PlanReader::readPerCapita(PlanAggregator &plan)
{
    // Diners and norms are two statements, each with a value list of its own, since filter()
    // appends to whatever list it is given.
    QByteArrayList dinerValues;
    const QString diners
        = QStringLiteral("SELECT R.CDFILIAL, R.CDSERVFILI, R.QTREFEICAO FROM PREVREFEICAO R")
        + filter(QStringLiteral("R.CDFILIAL"), QStringLiteral("R.CDSERVFILI"),
            QStringLiteral("R.DTREFEICAO"), dinerValues);
    m_database.select(diners, dinerValues, [&](const PlanDatabase::Row &row) {
        plan.addDiners(row.text(0), row.text(1), row.integer(2));
    });
    QByteArrayList normValues;
    // Norms are read without a day column, so the same rows come back whatever the period; only
    // the diners depend on the days.
    const QString norms
        = QStringLiteral("SELECT PC.CDFILIAL, PC.CDSERVFILI, PC.CDPRODUTO, PC.QTPERCAPITA"
                         " FROM PERCAPITA PC")
        + filter(
            QStringLiteral("PC.CDFILIAL"), QStringLiteral("PC.CDSERVFILI"), QString(), normValues);
    m_database.select(norms, normValues, [&](const PlanDatabase::Row &row) {
        plan.addPerCapita(row.text(0), row.text(1), row.text(2), row.quantity(3));
    });
}

void PlanReader::readFixed(PlanAggregator &plan)
{
    QByteArrayList values;
    // These are quantities for one day, also read without dates; the length of the period is not
    // applied here.
    const QString sql
        = QStringLiteral(
              "SELECT CF.CDFILIAL, CF.CDSERVFILI, CF.CDPRODUTO, CF.QTDIARIA FROM CONSFIXO CF")
        + filter(QStringLiteral("CF.CDFILIAL"), QStringLiteral("CF.CDSERVFILI"), QString(), values);
    m_database.select(sql, values, [&](const PlanDatabase::Row &row) {
        plan.addFixed(row.text(0), row.text(1), row.text(2), row.quantity(3));
    });
}
