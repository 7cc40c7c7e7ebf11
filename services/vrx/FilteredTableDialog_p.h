#pragma once

#include <QDialog>

class QAbstractItemModel;
class QDialogButtonBox;
class QHBoxLayout;
class QLineEdit;
class RowSearchModel;
class QTableView;

// The common part of the lookup dialog and of the list picker: a search box
// ("Localizar:") over a table of the data source's visible fields. Typing in
// it keeps the rows that hold every word typed, in any column and order,
// ignoring letter case and accents, codes with or without their picture's
// literals (RowSearchModel); the first row kept becomes current and
// selected, scrolled into view. The arrow and page keys move in the table
// while the search box has the focus; a current row is kept whenever rows
// are shown. Rows are a model whose row n is dataset row n and whose cells
// carry the dataset's TDataSet::RowRole; codes with an edit mask are shown
// in their picture.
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
    // Makes the first row current when rows are shown and none is.
    void ensureCurrentRow();
    // Visible dataset rows, in table order.
    const QList<int> &shownDataSetRows() const;
    // Widths from the fields' display widths, in characters.
    void sizeColumnsFromFields(int firstFieldColumn);
    QHBoxLayout *buttonRow() const { return m_buttonRow; }
    RowSearchModel *searchModel() const { return m_search; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filterChanged(const QString &text);

    QLineEdit *m_filter;
    QTableView *m_table;
    RowSearchModel *m_search;
    QHBoxLayout *m_buttonRow;
    QDialogButtonBox *m_buttons;
};
