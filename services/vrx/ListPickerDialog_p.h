#pragma once

#include "services/vrx/FilteredTableDialog_p.h"

class CheckListModel;
class QLabel;

// The list picker's dialog: the rows with a check mark each. Space or a
// click on the mark toggles the current row, a double click toggles its row,
// "Marcar todos" and "Desmarcar todos" mark or unmark the rows the filter
// shows; Enter or OK confirms, Esc cancels.
class ListPickerDialog : public FilteredTableDialog
{
    Q_OBJECT
public:
    // `marks` is the dialog's model (the dialog takes it over as a child).
    ListPickerDialog(CheckListModel *marks, const QString &title, bool single, QWidget *parent);

    CheckListModel *marks() const { return m_marks; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleCurrent();
    void updateCount();

    CheckListModel *m_marks;
    QLabel *m_count;
};
