#pragma once

#include "services/vrx/FilteredTableDialog_p.h"
#include "services/vrx/PastedCodes_p.h"

#include <QStringList>
#include <optional>

class CheckListModel;
class QCheckBox;
class QLabel;

// The list picker's dialog: the rows with a check mark each, the search box
// focused. Space (in the table; in the search box while it is empty or once
// an arrow key moved in the rows) or a click on the mark toggles the current
// row, a double click toggles its row, "Marcar todos" and "Desmarcar todos"
// mark or unmark the rows the search shows, "Só marcados" shows only the
// marked rows; Ctrl+V marks the rows of a pasted list of codes (each the
// key or a cell as shown or stored) and lists the unknown ones in one
// message; Enter or OK confirms, Esc cancels.
// The counter says "3 marcados · 120 de 20 000 exibidos".
class ListPickerDialog : public FilteredTableDialog
{
    Q_OBJECT
public:
    // `marks` is the dialog's model (the dialog takes it over as a child);
    // `keys` the key of each dataset row.
    ListPickerDialog(CheckListModel *marks, const QStringList &keys, const QString &title,
        bool single, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleCurrent();
    void updateCount();
    void pasteCodes();
    PastedCodes namesOfRows() const;
    static bool isRowMove(int key);

    CheckListModel *m_marks;
    QStringList m_keys;
    std::optional<PastedCodes> m_pasted; // built at the first paste
    QLabel *m_count;
    QCheckBox *m_onlyMarked;
    bool m_movedInRows = false; // the rows were moved in since the search was typed
};
