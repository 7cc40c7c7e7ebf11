#pragma once

#include "services/vrx/FilteredTableDialog_p.h"

class CheckListModel;
class QCheckBox;
class QLabel;

// The list picker's dialog: the rows with a check mark each, the search box
// focused. Space (in the table, or in the empty search box) or a click on the
// mark toggles the current row, a double click toggles its row, "Marcar
// todos" and "Desmarcar todos" mark or unmark the rows the search shows, "Só
// marcados" shows only the marked rows; Enter or OK confirms, Esc cancels.
// The counter says "3 marcados · 120 de 20 000 exibidos".
class ListPickerDialog : public FilteredTableDialog
{
    Q_OBJECT
public:
    // `marks` is the dialog's model (the dialog takes it over as a child).
    ListPickerDialog(CheckListModel *marks, const QString &title, bool single, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleCurrent();
    void updateCount();
    static QString grouped(int number);

    CheckListModel *m_marks;
    QLabel *m_count;
    QCheckBox *m_onlyMarked;
};
