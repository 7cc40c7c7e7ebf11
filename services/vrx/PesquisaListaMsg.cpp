#include "services/vrx/PesquisaListaMsg.h"

#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "services/vrx/CheckListModel_p.h"
#include "services/vrx/KeyPressed.h"
#include "services/vrx/ListPickerDialog_p.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SelectionString_p.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <stdexcept>

namespace {

const QString markFieldName = QStringLiteral("IDMARCADO");

// The model column that shows `fieldName`; -1 when the field is hidden or absent.
int modelColumnOf(const QAbstractItemModel *model, const QString &fieldName)
{
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString name
            = model->headerData(column, Qt::Horizontal, TDataSet::FieldNameRole).toString();
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QStringList keysOfRows(const TDataSet &dataSet, int keyIndex)
{
    QStringList keys;
    keys.reserve(dataSet.RecordCount());
    for (int row = 0; row < dataSet.RecordCount(); ++row)
        keys.append(dataSet.value(row, keyIndex).toString().trimmed());
    return keys;
}

void checkInitialRows(CheckListModel &marks, const TDataSet &dataSet, const QStringList &keys,
    const QString &selection)
{
    const TField *markField = dataSet.FindField(markFieldName);
    const bool all = selectsAll(selection);
    const QSet<QString> selected = selectionKeys(selection);
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        const QString mark = markField
            ? dataSet.value(row, markField->Index()).toString().trimmed().toUpper()
            : QString();
        if (all || mark == QLatin1String("S") || mark == QLatin1String("X")
            || selected.contains(keys.at(row)))
            marks.setChecked(row, true);
    }
}

} // namespace

bool PesquisaListaMsg(TDataSource *dataSource, const QString &keyField,
    const QString &titleAndEmptyText, bool single, QString &selection)
{
    KeyPressed = 0; // the search box has the focus however the picker was opened
    const QString title = titleAndEmptyText.section(QLatin1Char('|'), 0, 0);
    const QString emptyText = titleAndEmptyText.section(QLatin1Char('|'), 1);

    TDataSet *dataSet = dataSource ? dataSource->DataSet() : nullptr;
    if (!dataSet)
        throw std::logic_error(
            "list picker \"" + title.toStdString() + "\": no data source with a dataset");
    if (!dataSet->Active())
        dataSet->Open();
    const int keyIndex = dataSet->FieldByName(keyField)->Index();
    if (dataSet->IsEmpty()) {
        MensErro(emptyText.isEmpty() ? QStringLiteral("Não há registros.") : emptyText, false);
        return false;
    }

    QAbstractItemModel *rows = dataSet->model();
    auto *marks = new CheckListModel(rows, modelColumnOf(rows, markFieldName), single, nullptr);
    const QStringList keys = keysOfRows(*dataSet, keyIndex);
    checkInitialRows(*marks, *dataSet, keys, selection);
    QWidget *form = QApplication::activeWindow();
    ListPickerDialog dialog(marks, keys, title, single, form);
    const int result = dialog.exec();
    // Without a window manager nothing gives the activation back to the form.
    if (form)
        form->activateWindow();
    if (result != QDialog::Accepted)
        return false;
    selection = selectionOf(keys, [marks](int row) { return marks->isChecked(row); });
    return true;
}
