#pragma once

#include <QAbstractTableModel>
#include <QList>

// The rows of a dataset's model with a check mark per row. The check column
// is the dataset's own mark column (markColumn, e.g. IDMARCADO, shown as a
// check box instead of its text) or, with markColumn -1, a column put in
// front. Every cell carries the dataset row in TDataSet::RowRole. With
// `single`, checking a row unchecks the others.
class CheckListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    CheckListModel(QAbstractItemModel *source, int markColumn, bool single, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int checkColumn() const { return m_markColumn < 0 ? 0 : m_markColumn; }
    // The first column that shows a field (1 with a column put in front).
    int firstFieldColumn() const { return m_markColumn < 0 ? 1 : 0; }
    bool isChecked(int dataSetRow) const { return m_checked.value(dataSetRow, false); }
    void setChecked(int dataSetRow, bool checked);
    void toggle(int dataSetRow) { setChecked(dataSetRow, !isChecked(dataSetRow)); }
    void setAllChecked(const QList<int> &dataSetRows, bool checked);
    int checkedCount() const;

private:
    int sourceColumn(int column) const;
    void rowChanged(int dataSetRow);

    QAbstractItemModel *m_source;
    int m_markColumn;
    bool m_single;
    QList<bool> m_checked;
};
