#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The rows that `sql` selects with `values` bound, each its cells joined by
// "|". A statement that fails ends the test program.
QStringList queryRows(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
