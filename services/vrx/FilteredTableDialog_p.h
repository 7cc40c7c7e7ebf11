#pragma once

#include <QDialog>

class QAbstractItemModel;
class QDialogButtonBox;
class QHBoxLayout;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

// The common part of the lookup dialog and of the list picker: a filter box
// over a table of the data source's visible fields. Typing in the filter keeps
// the rows with the text in any column (letter case ignored); the arrow and
// page keys move in the table while the filter box has the focus; a current
// row is kept whenever rows are shown. Rows are a model whose cells carry the
// dataset's TDataSet::RowRole.
class FilteredTableDialog : public QDialog
{
    Q_OBJECT
public:
    FilteredTableDialog(QAbstractItemModel *rows, const QString &title, QWidget *parent);

    QLineEdit *filterEdit() const { return m_filter; }
    QTableView *table() const { return m_table; }

protected:
    // The dataset row of the table's current row; -1 when none is shown.
    int currentDataSetRow() const;
    // Makes the table row of the given dataset row current (the first row when
    // it is not shown).
    void selectDataSetRow(int dataSetRow);
    // Visible dataset rows, in table order.
    QList<int> shownDataSetRows() const;
    // Widths from the fields' display widths, in characters.
    void sizeColumnsFromFields(int firstFieldColumn);
    QHBoxLayout *buttonRow() const { return m_buttonRow; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filterChanged(const QString &text);
    void ensureCurrentRow();

    QLineEdit *m_filter;
    QTableView *m_table;
    QSortFilterProxyModel *m_proxy;
    QHBoxLayout *m_buttonRow;
    QDialogButtonBox *m_buttons;
};
