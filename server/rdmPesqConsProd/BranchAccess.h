#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Which branches an operator may use: the rows of FILIOPER. Every method of
// the screen's remote data module restricts branches through this class.
// All functions throw DbError when the database fails.
namespace BranchAccess {

// The operator's branches, by branch code.
QStringList operatorBranches(QSqlDatabase db, const QString &operatorCode);

// The branches of group `group` that the operator may use, by branch code.
QStringList groupBranches(QSqlDatabase db, const QString &operatorCode, const QString &group);

bool groupExists(QSqlDatabase db, const QString &group);

} // namespace BranchAccess
