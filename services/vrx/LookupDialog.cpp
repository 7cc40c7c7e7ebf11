#include "platform/data/TDataSet.h"
#include "services/vrx/LookupDialog_p.h"

#include <QLineEdit>
#include <QTableView>

LookupDialog::LookupDialog(TDataSet *dataSet, const QString &title, QWidget *parent)
    : FilteredTableDialog(dataSet->model(), title, parent)
{
    setObjectName(QStringLiteral("vrxLookupDialog"));
    sizeColumnsFromFields(0);
    selectDataSetRow(dataSet->currentRow());
    connect(table(), &QTableView::doubleClicked, this, &LookupDialog::accept);
    filterEdit()->setFocus();
}

// A pick needs a row: with the filter hiding every row, Enter does nothing.
void LookupDialog::accept()
{
    m_picked = currentDataSetRow();
    if (m_picked < 0)
        return;
    FilteredTableDialog::accept();
}
