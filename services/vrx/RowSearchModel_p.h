#pragma once

#include "services/vrx/CodePicture_p.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <functional>

// The rows of a table model that a search keeps, in the source's order. A row
// is kept when every word of the search occurs somewhere in its cells; words
// match in any order, ignoring letter case and accents ("feijao" finds
// "Feijão"). A column whose header has an edit mask (TDataSet::EditMaskRole)
// shows its codes with that picture ("0101001" as "01.01.001") and is found
// both with and without the picture's literals.
//
// Each row's search text is built once when the source is set or reset, so a
// new search is one pass over those texts and one reset of this model. Cells
// carry the source's roles (TDataSet::RowRole among them); check marks are
// written through to the source.
class RowSearchModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RowSearchModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return m_source; }

    // Keeps the rows that match `text` (all rows for a blank text).
    void setSearch(const QString &text);
    QString search() const { return m_search; }
    // With a predicate, only the source rows for which it is true are kept
    // as well; an empty predicate keeps every row. Applies at once.
    void setRowCondition(std::function<bool(int sourceRow)> condition);

    // The source row of a row of this model; -1 out of range.
    int sourceRow(int row) const { return row >= 0 && row < m_shown.size() ? m_shown.at(row) : -1; }
    // The row showing a source row; -1 when it is not shown.
    int rowOf(int sourceRow) const;
    // The source rows shown, in order.
    const QList<int> &shownSourceRows() const { return m_shown; }

    // Lower case without accents: the form in which texts are compared.
    static QString folded(QStringView text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuildSearchTexts();
    void refilter();
    bool matches(int sourceRow) const;
    void sourceDataChanged(
        const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceShapeChanged();

    QAbstractItemModel *m_source = nullptr;
    QList<CodePicture> m_pictures; // per column; empty for a column without one
    QStringList m_searchTexts; // per source row, folded
    QString m_search;
    QStringList m_words; // folded words of m_search
    std::function<bool(int)> m_condition;
    QList<int> m_shown;
    QList<int> m_rowOfSource; // -1 for a source row that is not shown
};
