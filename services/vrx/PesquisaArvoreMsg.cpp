#include "services/vrx/PesquisaArvoreMsg.h"

#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "services/vrx/CodeTreeModel_p.h"
#include "services/vrx/KeyPressed.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/PastedCodes_p.h"
#include "services/vrx/SelectionString_p.h"
#include "services/vrx/TreePickerDialog_p.h"

#include <QApplication>
#include <stdexcept>

namespace {

QList<TField *> visibleFields(const TDataSet &dataSet, const QString &codeField)
{
    // The code comes first: the tree's marks and branches stand in its column.
    QList<TField *> fields { dataSet.FieldByName(codeField) };
    for (TField *field : dataSet.Fields()) {
        if (field->Visible() && field != fields.constFirst())
            fields.append(field);
    }
    return fields;
}

// Each row's code and the texts of `columns` (by field name; blank where
// the dataset has no such field).
QList<CodeTreeModel::Row> rowsOf(
    TDataSet &dataSet, const QString &codeField, const QList<TField *> &columns)
{
    QList<int> indexes;
    for (const TField *column : columns) {
        const TField *field = dataSet.FindField(column->FieldName());
        indexes.append(field ? field->Index() : -1);
    }
    const int code = dataSet.FieldByName(codeField)->Index();
    QList<CodeTreeModel::Row> rows;
    rows.reserve(dataSet.RecordCount());
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        CodeTreeModel::Row entry { dataSet.value(row, code).toString().trimmed(), {} };
        for (const int index : indexes)
            entry.cells.append(
                index < 0 ? QString() : dataSet.value(row, index).toString().trimmed());
        rows.append(entry);
    }
    return rows;
}

// Every node is named by its code as stored and as shown; a leaf also by its key.
PastedCodes namesOfNodes(const CodeTreeModel &tree, const QStringList &keys)
{
    PastedCodes names;
    const int upper = tree.upperCount();
    for (int node = 0; node < upper + tree.leafCount(); ++node) {
        names.add(tree.codeOf(node), node);
        names.add(tree.shownCodeOf(node), node);
        if (node >= upper)
            names.add(keys.at(node - upper), node);
    }
    return names;
}

} // namespace

bool PesquisaArvoreMsg(TDataSource *dataSource, const QString &keyField, const QString &codeField,
    TDataSet *upperLevels, const QString &titleAndEmptyText, QString &selection)
{
    KeyPressed = 0; // the search box has the focus however the picker was opened
    const QString title = titleAndEmptyText.section(QLatin1Char('|'), 0, 0);
    const QString emptyText = titleAndEmptyText.section(QLatin1Char('|'), 1);
    TDataSet *dataSet = dataSource ? dataSource->DataSet() : nullptr;
    if (!dataSet || !upperLevels)
        throw std::logic_error(
            "tree picker \"" + title.toStdString() + "\": no data source with a dataset");
    for (TDataSet *rows : { dataSet, upperLevels }) {
        if (!rows->Active())
            rows->Open();
    }
    const int keyIndex = dataSet->FieldByName(keyField)->Index();
    if (dataSet->IsEmpty()) {
        MensErro(emptyText.isEmpty() ? QStringLiteral("Não há registros.") : emptyText, false);
        return false;
    }

    const QList<TField *> columns = visibleFields(*dataSet, codeField);
    QStringList headers;
    for (const TField *column : columns)
        headers.append(column->DisplayLabel());
    QStringList keys;
    keys.reserve(dataSet->RecordCount());
    for (int row = 0; row < dataSet->RecordCount(); ++row)
        keys.append(dataSet->value(row, keyIndex).toString().trimmed());

    auto *tree = new CodeTreeModel(rowsOf(*upperLevels, codeField, columns),
        rowsOf(*dataSet, codeField, columns), headers,
        CodePicture(columns.constFirst()->EditMask()));
    const bool all = selectsAll(selection);
    const QSet<QString> selected = selectionKeys(selection);
    QList<int> marked;
    for (int row = 0; row < keys.size(); ++row) {
        if (all || selected.contains(keys.at(row)))
            marked.append(row);
    }
    tree->setLeavesChecked(marked, true);

    const PastedCodes names = namesOfNodes(*tree, keys);
    QWidget *form = QApplication::activeWindow();
    TreePickerDialog dialog(tree, names, title, form);
    const int result = dialog.exec();
    // Without a window manager nothing gives the activation back to the form.
    if (form)
        form->activateWindow();
    if (result != QDialog::Accepted)
        return false;
    selection = selectionOf(keys, [tree](int row) { return tree->isChecked(row); });
    return true;
}
