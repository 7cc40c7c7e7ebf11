#pragma once

#include "services/vrx/CodePicture_p.h"

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <functional>

// The rows to pick (leaves, such as the products of the last level) under
// the rows of the upper levels of their code tree (groups and subgroups),
// with a check mark per leaf. A row's parent is the upper row whose code is
// the longest start of its own ("01" and "0101" above "0101001").
//
// Column 0 shows the code in its picture and the check mark: a leaf's own,
// an upper row's checked when every leaf under it is, partly when some are;
// checking an upper row marks or unmarks every leaf under it. An upper row's
// name tells how many of its leaves are marked ("Cortes (12 de 80)").
//
// The search keeps the rows that it finds and the rows above them; a row
// is found when every word is met by the row or a row above it. A word
// meets the codes that start with it as shown or as stored ("01.01",
// "0101"); a word that is not only digits (and the picture's literals) also
// meets a row whose other cells hold it, ignoring letter case and accents.
// A found row keeps every row under it.
class CodeTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // One row of the tree: its stored code and the texts of its columns
    // (the code column as stored; the model shows it in `picture`).
    struct Row
    {
        QString code;
        QStringList cells;
    };

    // `leaves` are dataset rows 0..n-1 in order; `headers` the column titles.
    CodeTreeModel(const QList<Row> &upper, const QList<Row> &leaves, const QStringList &headers,
        const CodePicture &picture, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setSearch(const QString &text);
    // With a predicate, only the leaves for which it is true are kept.
    void setLeafCondition(std::function<bool(int leaf)> condition);

    int leafCount() const { return int(m_checked.size()); }
    int shownLeafCount() const { return m_shownLeaves; }
    int checkedCount() const { return m_checkedCount; }
    bool isChecked(int leaf) const { return m_checked.at(leaf); }
    void setLeavesChecked(const QList<int> &leaves, bool checked);
    // Marks or unmarks the row of `index`: a leaf, or every leaf under it.
    void toggle(const QModelIndex &index);
    // The leaves that the search keeps, in tree order.
    QList<int> shownLeaves() const;
    // The first row that the search found itself (not only kept as a row
    // above one); invalid when nothing is shown.
    QModelIndex firstFound() const;

    // The leaf of a row; -1 for an upper row.
    int leafOf(const QModelIndex &index) const;
    // Every leaf under the row of `node` (itself for a leaf).
    QList<int> leavesUnder(int node) const;
    // The node of the upper row with this stored code; -1 when none.
    int upperNode(const QString &code) const;
    // A node's code as stored (nodes: upper rows 0..upperCount()-1, then the
    // leaves in order).
    const QString &codeOf(int node) const { return m_nodes.at(node).code; }
    const QString &shownCodeOf(int node) const { return m_nodes.at(node).shownCode; }
    int upperCount() const { return m_upperCount; }

private:
    struct Node
    {
        int parent = -1;
        int leaf = -1; // dataset row of a leaf; -1 for an upper row
        QString code;
        QStringList cells;
        QString shownCode; // in the picture
        QString foldedCode; // as stored, lower case
        QString foldedShown; // as shown, lower case
        QString foldedText; // the other cells, folded
        QList<int> children; // in code order
        int leaves = 0; // leaves under it (1 for a leaf)
        int checkedLeaves = 0;
    };

    void build(const QList<Row> &upper, const QList<Row> &leaves);
    void refilter();
    bool keepChildren(int node, const QList<int> &children, quint64 met, bool found);
    bool keep(int node, quint64 met, bool aboveFound);
    quint64 wordsMet(const Node &node) const;
    quint64 allWords() const;
    void nodeChanged(int node);
    QModelIndex indexOf(int node, int column) const;
    void visitShown(const std::function<bool(int node)> &visit) const;

    CodePicture m_picture;
    QStringList m_headers;
    QList<Node> m_nodes; // upper rows first, then leaves; node of leaf n: m_upperCount + n
    QList<int> m_roots;
    int m_upperCount = 0;
    QList<bool> m_checked; // per leaf
    int m_checkedCount = 0;

    QStringList m_words;
    QList<bool> m_codeWord;
    std::function<bool(int)> m_condition;
    QList<QList<int>> m_shownChildren; // per node; index m_nodes.size() for the roots
    QList<int> m_shownRow; // per node, its row among its parent's shown children; -1 hidden
    QList<bool> m_found; // per node, found by the search itself
    int m_shownLeaves = 0;
};
