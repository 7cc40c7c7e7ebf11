/*
 * Finds cells of an in-memory table by linear scans, with columnIndex turning a column name into
 * the position that the other two lookups use.
 */
#include "host/CachedTable.h"

int CachedTable::columnIndex(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CachedTable::findRow(const QString &column, const QString &value) const
{
    const int index = columnIndex(column);
    if (index < 0)
        return -1;
    for (int row = 0; row < rows.size(); ++row) {
        // A null cell reads as empty text, so an empty `value` matches it too.
        if (rows.at(row).at(index).toString() == value)
            return row;
    }
    return -1;
}

QVariant CachedTable::value(int row, const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0 || row < 0 || row >= rows.size())
        return QVariant();
    return rows.at(row).at(index);
}
