/*
 * Lays a column of check marks over another model. The marks live in one bool per row, sized once
 * from the source's row count at construction, and are never written to the source; the other
 * cells are read through from it on demand. Row n is row n on both sides, while columns shift by
 * one when the check column is put in front. Edits from a view come in through setData and go on
 * to setChecked, which announces each mark that changes.
 */
#include "platform/data/TDataSet.h"
#include "services/vrx/CheckListModel_p.h"

CheckListModel::CheckListModel(
    QAbstractItemModel *source, int markColumn, bool single, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_markColumn(markColumn)
    , m_single(single)
    , m_checked(source->rowCount(), false)
{ }

int CheckListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_checked.size());
}

int CheckListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_source->columnCount() + (m_markColumn < 0 ? 1 : 0);
}

int CheckListModel::sourceColumn(int column) const
{
    // With a column put in front, column 3 here is source column 2. Column 0 would give -1, so
    // callers deal with the check column first.
    return m_markColumn < 0 ? column - 1 : column;
}

QVariant CheckListModel::data(const QModelIndex &index, int role) const
{
    // The row test keeps the later m_checked.at() inside its bounds.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Answered before the check column is singled out, so that cell carries its row too.
    if (role == TDataSet::RowRole)
        return index.row();
    if (index.column() == checkColumn()) {
        if (role == Qt::CheckStateRole)
            return m_checked.at(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    return m_source->index(index.row(), sourceColumn(index.column())).data(role);
}

bool CheckListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != checkColumn() || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked (2) sets the mark; a partial state (1) or a plain true, which converts to
    // 1, clears it.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant CheckListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (section == checkColumn())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    return m_source->headerData(sourceColumn(section), orientation, role);
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == checkColumn())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void CheckListModel::setChecked(int dataSetRow, bool checked)
{
    if (dataSetRow < 0 || dataSetRow >= m_checked.size())
        return;
    // Runs before the test for no change, so checking a row that is already checked still clears
    // the others.
    if (m_single && checked) {
        for (int row = 0; row < m_checked.size(); ++row) {
            if (row != dataSetRow && m_checked.at(row)) {
                m_checked[row] = false;
                rowChanged(row);
            }
        }
    }
    if (m_checked.at(dataSetRow) == checked)
        return;
    m_checked[dataSetRow] = checked;
    rowChanged(dataSetRow);
}

void CheckListModel::setAllChecked(const QList<int> &dataSetRows, bool checked)
{
    for (const int row : dataSetRows) {
        if (row >= 0 && row < m_checked.size())
            m_checked[row] = checked;
    }
    // One signal spans the whole column instead of one per row. With no rows the last index would
    // be row -1, hence the test.
    if (!m_checked.isEmpty())
        emit dataChanged(
            index(0, checkColumn()), index(rowCount() - 1, checkColumn()), { Qt::CheckStateRole });
}

int CheckListModel::checkedCount() const
{
    return int(m_checked.count(true));
}

void CheckListModel::rowChanged(int dataSetRow)
{
    const QModelIndex cell = index(dataSetRow, checkColumn());
    emit dataChanged(cell, cell, { Qt::CheckStateRole });
}
