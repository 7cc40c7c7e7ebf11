/*
 * Answers questions about branches and groups with one bound query each on the caller's
 * connection; the two list functions pass theirs to firstColumn, while groupExists only looks for
 * a row.
 */
#include "server/rdmPesqConsProd/BranchAccess.h"

#include "server/SqlStatement.h"

namespace {

QStringList firstColumn(SqlStatement &statement)
{
    QSqlQuery &query = statement.exec();
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

} // namespace

QStringList BranchAccess::operatorBranches(QSqlDatabase db, const QString &operatorCode)
{
    SqlStatement statement(
        db, QStringLiteral("SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = ? ORDER BY CDFILIAL"));
    statement.bind(operatorCode);
    return firstColumn(statement);
}

QStringList BranchAccess::groupBranches(
    QSqlDatabase db, const QString &operatorCode, const QString &group)
{
    // The join keeps only the group's branches that the operator also has: a group of 0001 and
    // 0002 gives just 0002 to an operator without 0001. An unknown group gives an empty list too,
    // so only groupExists tells the two apart.
    SqlStatement statement(db,
        QStringLiteral("SELECT GI.CDFILIAL"
                       "  FROM GRUPFILIITEM GI"
                       "  JOIN FILIOPER FO ON FO.CDFILIAL = GI.CDFILIAL AND FO.CDOPERADOR = ?"
                       " WHERE GI.CDGRUPFILI = ?"
                       " ORDER BY GI.CDFILIAL"));
    statement.bind(operatorCode).bind(group);
    return firstColumn(statement);
}

bool BranchAccess::groupExists(QSqlDatabase db, const QString &group)
{
    SqlStatement statement(db, QStringLiteral("SELECT 1 FROM GRUPFILI WHERE CDGRUPFILI = ?"));
    statement.bind(group);
    return statement.exec().next();
}
