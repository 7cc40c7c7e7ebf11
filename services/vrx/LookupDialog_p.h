#pragma once

#include "services/vrx/FilteredTableDialog_p.h"

class TDataSet;

// The lookup button's dialog: the dataset's visible fields, one row to pick.
// Enter, the OK button or a double click picks the current row; Esc cancels.
// The filter box has the focus when it opens, on the dataset's current row.
class LookupDialog : public FilteredTableDialog
{
    Q_OBJECT
public:
    LookupDialog(TDataSet *dataSet, const QString &title, QWidget *parent);

    // The dataset row (0-based) that was picked; -1 when none.
    int pickedRow() const { return m_picked; }

    void accept() override;

private:
    int m_picked = -1;
};
