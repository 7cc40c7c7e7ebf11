#pragma once

#include <QSqlDatabase>
#include <QString>

// Removing consumption plans (CONSPLANCAB with their CONSPLAN rows) and
// product lists (LISTAPRODCAB with their LISTAPROD rows). Each function runs
// in one write transaction of its own and throws DbError when the database
// fails.
namespace PlanPurge {

// Deletes plan `planNumber` when it belongs to `operatorCode`; true when
// there was such a plan. Another operator's plan is left alone.
bool deletePlan(QSqlDatabase db, qint64 planNumber, const QString &operatorCode);

// Deletes product list `listNumber` when it belongs to `operatorCode`; true
// when there was such a list.
bool deleteProductList(QSqlDatabase db, qint64 listNumber, const QString &operatorCode);

} // namespace PlanPurge

// Deletes every plan and product list created more than `hours` hours ago
// (at least one hour), and the plan requests recorded as long ago: what
// clients that ended without cleaning up left behind. Returns the number of
// plans deleted.
int purgeAbandonedPlans(QSqlDatabase db, int hours);
