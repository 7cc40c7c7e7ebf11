#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows of one table as the local cache holds them: column names in
// query order and one value per column in each row (a null QVariant is SQL null).
struct CachedTable
{
    QString name;
    QStringList columns;
    QList<QVariantList> rows;

    int columnIndex(const QString &column) const; // any letter case; -1 when absent
    // The first row whose `column` equals `value` (as text); -1 when none.
    int findRow(const QString &column, const QString &value) const;
    QVariant value(int row, const QString &column) const; // null for a bad row or column
};
