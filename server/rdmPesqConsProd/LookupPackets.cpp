/*
 * Builds the packets behind the group, branch and service lookups. Each function pairs a query
 * with a column list, and packetOf runs the query and copies its rows by position, so the select
 * list and the columns must change together. The branch and service queries join FILIOPER, which
 * leaves out branches the operator does not have. Their constant 'N' fills IDMARCADO in every row.
 */
#include "server/rdmPesqConsProd/LookupPackets.h"

#include "server/SqlStatement.h"

#include <memory>

namespace {

DataPacket::Column text(const char *name, int size)
{
    return { QString::fromLatin1(name), DataPacket::ColumnType::String, size };
}

// Reads every row of `statement` into a packet whose columns are the
// statement's select list in order. A value longer than its column's width
// is cut to it: the client's fields are fixed at those widths.
DataPacket packetOf(SqlStatement &statement, const QList<DataPacket::Column> &columns)
{
    DataPacket packet;
    packet.columns = columns;
    QSqlQuery &query = statement.exec();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            // A database null stays an invalid QVariant instead of turning into an empty string,
            // which toString() would make of it.
            const QVariant value = query.value(i);
            row.append(
                value.isNull() ? QVariant() : QVariant(value.toString().left(columns.at(i).size)));
        }
        packet.rows.append(row);
    }
    return packet;
}

} // namespace

DataPacket LookupPackets::groups(QSqlDatabase db)
{
    SqlStatement statement(
        db, QStringLiteral("SELECT CDGRUPFILI, NMGRUPFILI FROM GRUPFILI ORDER BY CDGRUPFILI"));
    return packetOf(statement, { text("CDGRUPFILI", 10), text("NMGRUPFILI", 40) });
}

DataPacket LookupPackets::groupBranches(QSqlDatabase db, const QString &operatorCode,
    const QString &group, const QString &branch, bool all)
{
    QString sql
        = QStringLiteral("SELECT 'N', F.CDFILIAL, F.NMFILIAL, F.IDCNTRRESC"
                         "  FROM GRUPFILIITEM GI"
                         "  JOIN FILIAL F ON F.CDFILIAL = GI.CDFILIAL"
                         "  JOIN FILIOPER FO ON FO.CDFILIAL = GI.CDFILIAL AND FO.CDOPERADOR = ?"
                         " WHERE GI.CDGRUPFILI = ?");
    // This placeholder exists only when one branch is wanted, so the bind below depends on the
    // same condition; it comes last in the text and is therefore bound last.
    if (!all)
        sql += QStringLiteral(" AND F.CDFILIAL = ?");
    sql += QStringLiteral(" ORDER BY F.CDFILIAL");
    SqlStatement statement(db, sql);
    statement.bind(operatorCode).bind(group);
    if (!all)
        statement.bind(branch);
    return packetOf(statement,
        { text("IDMARCADO", 1), text("CDFILIAL", 4), text("NMFILIAL", 30), text("IDCNTRRESC", 1) });
}

DataPacket LookupPackets::services(
    QSqlDatabase db, const QString &operatorCode, const SelectionString &branches)
{
    const QList<DataPacket::Column> columns = { text("IDMARCADO", 1), text("CDCHAVE", 9),
        text("CDFILIAL", 4), text("NOMEFILIAL", 30), text("CDSERVFILI", 5), text("NMSERVICO", 40) };
    // An empty selection gives a packet with the columns but no rows, without running a query.
    if (branches.isEmpty()) {
        DataPacket none;
        none.columns = columns;
        return none;
    }
    const std::unique_ptr<SqlDialect> dialect = SqlDialect::forDatabase(db);
    // The first %1 becomes the service key CDCHAVE, branch code followed by service code: 0001 and
    // 00002 give 000100002, which fills the column's width of 9.
    QString sql
        = QStringLiteral("SELECT 'N', %1, S.CDFILIAL, F.NMFILIAL, S.CDSERVFILI, S.NMSERVICO"
                         "  FROM SERVICO S"
                         "  JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL"
                         "  JOIN FILIOPER FO ON FO.CDFILIAL = S.CDFILIAL AND FO.CDOPERADOR = ?")
              .arg(dialect->concat(QStringLiteral("S.CDFILIAL"), QStringLiteral("S.CDSERVFILI")));
    if (!branches.isAll())
        sql += QStringLiteral(" WHERE S.CDFILIAL IN (%1)").arg(SelectionString::keyTable(*dialect));
    sql += QStringLiteral(" ORDER BY S.CDFILIAL, S.CDSERVFILI");
    SqlStatement statement(db, sql);
    statement.bind(operatorCode);
    // The listed keys travel as one JSON value, so the number of binds does not grow with the
    // selection. It follows the operator code because the join precedes the WHERE clause.
    if (!branches.isAll())
        statement.bind(branches.keysJson());
    return packetOf(statement, columns);
}
