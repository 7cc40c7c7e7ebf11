/*
 * Computes a consumption plan and stores it in the database under a new plan number, together with
 * the list of products it covers. The request is first reduced to the branches that the operator
 * may use; a refusal there ends the work before any number is taken. The writer then inserts both
 * headers, the product list and one set of summed rows for each requested kind, inside one
 * transaction. Each kind is described by a small record of SQL fragments, from which a single
 * statement builder makes its INSERT, so a change to the filters applies to all kinds alike.
 */
#include "ConsumptionPlan.h"

#include "BranchAccess.h"
#include "SqlStatement.h"
#include "WriteTransaction.h"
#include "db/Counters.h"
#include "db/ParamKeys.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <memory>

namespace {

// How one kind of consumption is read: its source tables and the columns
// that the request's filters apply to.
struct KindSource
{
    QString kind; // IDTIPOCONS
    QString dish; // CDPRATO expression
    QString quantity; // what is summed
    QString from; // tables and joins
    QString branch; // branch column
    QString service; // service column
    QString product; // product column
    QString day; // date column; empty when the source has no days
    // Must cover the branch, the product and any dish column that the SELECT names outside the
    // SUM; a constant dish needs no place here.
    QString groupBy;
    bool timesDays = false; // the sum is a daily quantity: multiply by the days of the period
};

KindSource menuSource()
{
    return { QStringLiteral("C"), QStringLiteral("C.CDPRATO"),
        QStringLiteral("C.QTREFEICAO * FT.QTPORCAO"),
        QStringLiteral("CARDAPIO C JOIN FICHATEC FT ON FT.CDPRATO = C.CDPRATO"),
        QStringLiteral("C.CDFILIAL"), QStringLiteral("C.CDSERVFILI"),
        QStringLiteral("FT.CDPRODUTO"), QStringLiteral("C.DTCARDAPIO"),
        QStringLiteral("C.CDFILIAL, C.CDPRATO, FT.CDPRODUTO"), false };
}

// Meals forecast times the quantity per head, joined on branch and service. No dish is involved,
// so the dish is a constant empty text and the rows are summed to one for each branch and product.
KindSource perCapitaSource()
{
    return { QStringLiteral("P"), QStringLiteral("''"),
        QStringLiteral("R.QTREFEICAO * PC.QTPERCAPITA"),
        QStringLiteral("PREVREFEICAO R JOIN PERCAPITA PC"
                       " ON PC.CDFILIAL = R.CDFILIAL AND PC.CDSERVFILI = R.CDSERVFILI"),
        QStringLiteral("R.CDFILIAL"), QStringLiteral("R.CDSERVFILI"),
        QStringLiteral("PC.CDPRODUTO"), QStringLiteral("R.DTREFEICAO"),
        QStringLiteral("R.CDFILIAL, PC.CDPRODUTO"), false };
}

// The source has no date column, so the empty day drops the period condition and the flag brings
// the period in as a factor instead: 2.5 a day over 7 days gives 17.5.
KindSource fixedSource()
{
    return { QStringLiteral("F"), QStringLiteral("''"), QStringLiteral("CF.QTDIARIA"),
        QStringLiteral("CONSFIXO CF"), QStringLiteral("CF.CDFILIAL"),
        QStringLiteral("CF.CDSERVFILI"), QStringLiteral("CF.CDPRODUTO"), QString(),
        QStringLiteral("CF.CDFILIAL, CF.CDPRODUTO"), true };
}

// Writes one plan. It keeps a reference to the request, which must outlive it, and takes the
// resolved branches separately, because the filters must use those and not the branches as
// requested.
class PlanWriter
{
public:
    PlanWriter(
        QSqlDatabase db, const PlanRequest &request, const QStringList &branches, int leafLevel)
        : m_db(db)
        , m_request(request)
        , m_branches(SelectionString::listOf(branches))
        , m_leafLevel(leafLevel)
        , m_dialect(SqlDialect::forDatabase(db))
    { }

    // The rounding comes after the inserts because it updates the rows already stored under the
    // plan number. The result counts the consumption rows inserted; headers, product list and
    // rounding add nothing to it.
    qint64 write(qint64 plan, qint64 list)
    {
        WriteTransaction transaction(m_db);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        writeProductList(list, now);
        writeHeader(plan, list, now);
        qint64 rows = 0;
        if (m_request.menu)
            rows += writeKind(menuSource(), plan);
        if (m_request.fixed)
            rows += writeKind(fixedSource(), plan);
        if (m_request.perCapita)
            rows += writeKind(perCapitaSource(), plan);
        if (m_request.roundUp)
            roundUp(plan);
        transaction.commit();
        return rows;
    }

private:
    // The flag and a selection of all mean the same. Both the stored arguments and the service
    // filter ask here, so they can't disagree.
    bool allServices() const { return m_request.allServices || m_request.services.isAll(); }
    QString keyTable() const { return SelectionString::keyTable(*m_dialect); }

    void writeProductList(qint64 list, const QDateTime &now)
    {
        SqlStatement header(m_db,
            QStringLiteral("INSERT INTO LISTAPRODCAB (NRLISTAPROD, CDOPERADOR, DTCRIACAO)"
                           " VALUES (?, ?, ?)"));
        header.bind(list).bind(m_request.operatorCode).bind(now).exec();
        QString sql = QStringLiteral("INSERT INTO LISTAPROD (NRLISTAPROD, CDPRODUTO)"
                                     " SELECT CAST(? AS INTEGER), CDPRODUTO FROM PRODUTO WHERE ");
        // For all products, only those of the leaf level are listed, otherwise the selected keys.
        // Either way the condition has one "?", since the keys are bound as a single JSON text
        // however many there are. Selecting from PRODUTO leaves out a key that has no product.
        sql += m_request.products.isAll() ? QStringLiteral("CDNVPRODUTO = ?")
                                          : QStringLiteral("CDPRODUTO IN (%1)").arg(keyTable());
        SqlStatement products(m_db, sql);
        products.bind(list);
        if (m_request.products.isAll())
            products.bind(m_leafLevel);
        else
            products.bind(m_request.products.keysJson());
        products.exec();
    }

    void writeHeader(qint64 plan, qint64 list, const QDateTime &now)
    {
        SqlStatement header(m_db,
            QStringLiteral("INSERT INTO CONSPLANCAB (NRCONSPLAN, CDOPERADOR, DTCRIACAO, DTINICIAL,"
                           " DTFINAL, CDTIPOCONS, NRLISTAPROD, DSARGUMENTOS)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        header.bind(plan)
            .bind(m_request.operatorCode)
            .bind(now)
            .bind(m_request.initialDate)
            .bind(m_request.finalDate);
        header.bind(m_request.kindCode()).bind(list).bind(argumentsJson()).exec();
    }

    // Records what the plan was made with, next to its rows. Branches are the resolved ones, so a
    // plan for all branches still lists which they were. Products and services are either the text
    // "T" or an array of keys.
    QString argumentsJson() const
    {
        auto selection = [](const SelectionString &s) -> QJsonValue {
            if (s.isAll())
                return QStringLiteral("T");
            return QJsonArray::fromStringList(s.keys());
        };
        const QJsonObject arguments {
            { QStringLiteral("base"), QStringLiteral("P") },
            { QStringLiteral("percentual"), m_request.percentage },
            { QStringLiteral("arredondamento"),
                m_request.roundUp ? QStringLiteral("S") : QStringLiteral("N") },
            { QStringLiteral("produtos"), selection(m_request.products) },
            { QStringLiteral("todasFiliais"), m_request.allBranches },
            { QStringLiteral("grupo"), m_request.group },
            { QStringLiteral("filiais"), QJsonArray::fromStringList(m_branches.keys()) },
            { QStringLiteral("todosServicos"), allServices() },
            { QStringLiteral("servicos"),
                allServices() ? QJsonValue(QStringLiteral("T")) : selection(m_request.services) },
        };
        return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    }

    // One INSERT ... SELECT ... GROUP BY for one kind. Values are bound in
    // the order their "?" appear.
    qint64 writeKind(const KindSource &source, qint64 plan)
    {
        // Grows in step with the SQL: plan, days if daily, percentage, leaf level if all products,
        // branches, the two dates if the source has days, services if selected, products if
        // selected. Moving a clause that holds a "?" means moving its value too.
        QVariantList values { plan };
        QString quantity = QStringLiteral("SUM(%1)").arg(source.quantity);
        if (source.timesDays) {
            // The factor stands outside the SUM and goes into the text ahead of the percentage, so
            // its value is added to the list first.
            quantity += QStringLiteral(" * CAST(? AS INTEGER)");
            values << m_request.days();
        }
        values << m_request.percentage;
        // The percentage is added on top of the sum: 30 with 10 percent becomes 30 * 110 / 100.0 =
        // 33. The decimal 100.0 keeps the division from being done in whole numbers. Four decimals
        // are kept, and roundUp works on that result.
        QString sql = QStringLiteral(
            "INSERT INTO CONSPLAN (NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO)"
            " SELECT CAST(? AS INTEGER), %1, '%2', %3, %4,"
            " ROUND(%5 * (100 + CAST(? AS INTEGER)) / 100.0, 4) FROM %6")
                          .arg(source.branch, source.kind, source.dish, source.product, quantity,
                              source.from);
        // With all products, the join holds the rows to the leaf level, matching what
        // writeProductList stored. Selected products skip the join and are filtered by key further
        // down.
        if (m_request.products.isAll()) {
            sql += QStringLiteral(" JOIN PRODUTO P ON P.CDPRODUTO = %1 AND P.CDNVPRODUTO = ?")
                       .arg(source.product);
            values << m_leafLevel;
        }
        sql += QStringLiteral(" WHERE %1 IN (%2)").arg(source.branch, keyTable());
        values << m_branches.keysJson();
        if (!source.day.isEmpty()) {
            sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(source.day);
            values << m_request.initialDate << m_request.finalDate;
        }
        // Service codes are compared together with their branch, so service 12 of branch 0001
        // isn't taken for service 12 of branch 0002. The selected keys must have that joined form.
        if (!allServices()) {
            sql += QStringLiteral(" AND %1 IN (%2)")
                       .arg(m_dialect->concat(source.branch, source.service), keyTable());
            values << m_request.services.keysJson();
        }
        if (!m_request.products.isAll()) {
            // The concatenation keeps SQLite from probing the product key's
            // index once per listed product for every recipe row.
            sql += QStringLiteral(" AND %1 IN (%2)")
                       .arg(m_dialect->concat(source.product, QStringLiteral("''")), keyTable());
            values << m_request.products.keysJson();
        }
        sql += QStringLiteral(" GROUP BY %1").arg(source.groupBy);
        SqlStatement statement(m_db, sql);
        for (const QVariant &value : values)
            statement.bind(value);
        statement.exec();
        return statement.rowsAffected();
    }

    // Raises each stored row to the next whole number: 12.3 becomes ROUND(12.8) = 13. The CASE
    // leaves whole quantities alone; without it 12 would become ROUND(12.5) and could turn into
    // 13. It works row by row, after the percentage, so the total of a product over several dishes
    // can rise by more than one.
    void roundUp(qint64 plan)
    {
        SqlStatement statement(m_db,
            QStringLiteral("UPDATE CONSPLAN SET QTCONSUMO ="
                           " CASE WHEN QTCONSUMO = ROUND(QTCONSUMO, 0) THEN QTCONSUMO"
                           " ELSE ROUND(QTCONSUMO + 0.5, 0) END"
                           " WHERE NRCONSPLAN = ?"));
        statement.bind(plan).exec();
    }

    QSqlDatabase m_db;
    const PlanRequest &m_request;
    SelectionString m_branches;
    int m_leafLevel;
    std::unique_ptr<SqlDialect> m_dialect;
};

// Levels of a code picture such as "99.99.999": runs of code positions
// separated by literals.
int pictureLevels(const QString &picture)
{
    static const QString positions = QStringLiteral("90aALlCc");
    int levels = 0;
    // A level is counted at the first position of a run, so "99.99.999" gives 3.
    bool inLevel = false;
    for (int i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        // An escaped character ends the level even when it looks like a code position: in "99\099"
        // the 0 is a separator, which makes 2 levels.
        if (c == QLatin1Char('\\')) {
            ++i; // the next character is a literal
            inLevel = false;
        } else if (positions.contains(c)) {
            if (!inLevel)
                ++levels;
            inLevel = true;
        } else if (c != QLatin1Char('>') && c != QLatin1Char('<')) {
            inLevel = false;
        }
    }
    return levels;
}

} // namespace

// A group counts only together with the all-branches flag. A refusal is signalled by the text
// alone: an empty list with no refusal is a valid answer, for an operator without branches, so
// callers must test the text.
QStringList ConsumptionPlan::resolveBranches(
    QSqlDatabase db, const PlanRequest &request, QString *refusal)
{
    if (request.allBranches && !request.group.isEmpty()) {
        if (!BranchAccess::groupExists(db, request.group)) {
            *refusal = QStringLiteral("Grupo de filiais não cadastrado.");
            return {};
        }
        return BranchAccess::groupBranches(db, request.operatorCode, request.group);
    }
    const QStringList allowed = BranchAccess::operatorBranches(db, request.operatorCode);
    if (request.allBranches || request.branches.isAll())
        return allowed;
    const QSet<QString> allowedSet(allowed.begin(), allowed.end());
    // One branch outside the operator's own refuses the whole request; it isn't dropped silently.
    // With 0001 and 0002 allowed, asking for 0001 and 0005 is refused naming 0005.
    for (const QString &branch : request.branches.keys()) {
        if (!allowedSet.contains(branch)) {
            *refusal
                = QStringLiteral("Filial %1 não permitida para o operador.").arg(branch.left(20));
            return {};
        }
    }
    return request.branches.keys();
}

// The configured product picture decides first. When it is absent or has no code positions, the
// deepest level found among the products is used, and an empty table gives 0 because MAX is then
// null.
int ConsumptionPlan::leafLevel(QSqlDatabase db)
{
    SqlStatement picture(db, QStringLiteral("SELECT DSVALOR FROM PARAMGERAL WHERE CDPARAM = ?"));
    QSqlQuery &row = picture.bind(QString::fromLatin1(ParamKeys::productPicture)).exec();
    if (row.next()) {
        const int levels = pictureLevels(row.value(0).toString());
        if (levels > 0)
            return levels;
    }
    SqlStatement deepest(db, QStringLiteral("SELECT MAX(CDNVPRODUTO) FROM PRODUTO"));
    QSqlQuery &max = deepest.exec();
    return max.next() ? max.value(0).toInt() : 0;
}

ConsumptionPlan::Outcome ConsumptionPlan::compute(QSqlDatabase db, const PlanRequest &request)
{
    Outcome outcome;
    const QStringList branches = resolveBranches(db, request, &outcome.refusal);
    if (!outcome.refusal.isEmpty())
        return outcome;
    // The level is read only when all products are asked for; the 0 is never bound, as the writer
    // uses the level under the same condition.
    const int level = request.products.isAll() ? leafLevel(db) : 0;
    outcome.planNumber = Counters::takeNext(db, Counters::consPlan);
    outcome.listNumber = Counters::takeNext(db, Counters::listaProd);
    outcome.rows
        = PlanWriter(db, request, branches, level).write(outcome.planNumber, outcome.listNumber);
    return outcome;
}
