#pragma once

#include <QDialog>

class CodeTreeModel;
class PastedCodes;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeView;

// The tree picker's dialog: the search box focused over the tree of the
// rows to pick under their upper levels (CodeTreeModel), the groups and
// subgroups open. A search opens every row it keeps and makes the first row
// it found current. Space (in the tree; in the search box while it is empty
// or once an arrow key moved in the rows) or a click on the mark toggles the
// current row, a whole group or subgroup at once; "Marcar todos" and
// "Desmarcar todos" mark or unmark the leaves the search shows; "Só
// marcados" keeps only the marked leaves; Ctrl+V marks the codes of a
// pasted list (`pasted` knows the texts that name each node) and lists the
// unknown ones. Enter or OK confirms, Esc cancels. The counter says
// "3 marcados · 120 de 20 000 exibidos" (leaves).
class TreePickerDialog : public QDialog
{
    Q_OBJECT
public:
    // Takes `tree` over as a child.
    TreePickerDialog(
        CodeTreeModel *tree, const PastedCodes &pasted, const QString &title, QWidget *parent);

    QLineEdit *filterEdit() const { return m_filter; }
    QTreeView *tree() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void searchChanged(const QString &text);
    void showTree();
    void toggleCurrent();
    void pasteCodes();
    void updateCount();
    void sizeColumns();

    CodeTreeModel *m_tree;
    const PastedCodes &m_pasted;
    QLineEdit *m_filter;
    QTreeView *m_view;
    QLabel *m_count;
    QCheckBox *m_onlyMarked;
    bool m_movedInRows = false; // the rows were moved in since the search was typed
};
