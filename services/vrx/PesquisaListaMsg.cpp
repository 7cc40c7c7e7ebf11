/*
 * Runs one modal pick over a dataset and turns the marks into a key string. The incoming string
 * and the dataset's mark field set the first marks, the dialog changes them, and on acceptance
 * they are read back in row order. Marks are addressed by dataset row throughout, so the dialog's
 * search does not affect the order of the result.
 */
#include "services/vrx/PesquisaListaMsg.h"

#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "services/vrx/CheckListModel_p.h"
#include "services/vrx/KeyPressed.h"
#include "services/vrx/ListPickerDialog_p.h"
#include "services/vrx/MensErro.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QSet>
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

// Splits "_12_7__12_" into the set {12, 7}: empty and blank pieces are dropped and duplicates
// merge. Keys must therefore hold no underscore.
QSet<QString> keysOf(const QString &selection)
{
    QSet<QString> keys;
    for (const QString &key : selection.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (!key.trimmed().isEmpty())
            keys.insert(key.trimmed());
    }
    return keys;
}

void checkInitialRows(
    CheckListModel &marks, const TDataSet &dataSet, int keyIndex, const QString &selection)
{
    // Looked up in the dataset, not in the model's columns, which leave out hidden fields.
    const TField *markField = dataSet.FindField(markFieldName);
    const bool all = selection.trimmed() == QLatin1String("T");
    const QSet<QString> keys = keysOf(selection);
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        const QString mark = markField
            ? dataSet.value(row, markField->Index()).toString().trimmed().toUpper()
            : QString();
        const QString key = dataSet.value(row, keyIndex).toString().trimmed();
        // A blank key never matches the selection, since keysOf drops blanks.
        if (all || mark == QLatin1String("S") || mark == QLatin1String("X") || keys.contains(key))
            marks.setChecked(row, true);
    }
}

// Keys 12 and 7 build "12_7_", and the leading underscore makes it "_12_7_", which keysOf can read
// back.
QString selectionOf(const CheckListModel &marks, const TDataSet &dataSet, int keyIndex)
{
    QString selection;
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        if (marks.isChecked(row))
            selection += dataSet.value(row, keyIndex).toString().trimmed() + QLatin1Char('_');
    }
    return selection.isEmpty() ? QString() : QLatin1Char('_') + selection;
}

} // namespace

bool PesquisaListaMsg(TDataSource *dataSource, const QString &keyField,
    const QString &titleAndEmptyText, bool single, QString &selection)
{
    KeyPressed = 0; // the search box has the focus however the picker was opened
    const QString title = titleAndEmptyText.section(QLatin1Char('|'), 0, 0);
    // Everything after the first bar, so the text may hold bars itself: "A|b|c" gives "b|c".
    const QString emptyText = titleAndEmptyText.section(QLatin1Char('|'), 1);

    TDataSet *dataSet = dataSource ? dataSource->DataSet() : nullptr;
    if (!dataSet)
        throw std::logic_error(
            "list picker \"" + title.toStdString() + "\": no data source with a dataset");
    if (!dataSet->Active())
        dataSet->Open();
    // Resolved before the empty test, so a wrong key field shows up even without rows.
    const int keyIndex = dataSet->FieldByName(keyField)->Index();
    if (dataSet->IsEmpty()) {
        MensErro(emptyText.isEmpty() ? QStringLiteral("Não há registros.") : emptyText, false);
        return false;
    }

    QAbstractItemModel *rows = dataSet->model();
    auto *marks = new CheckListModel(rows, modelColumnOf(rows, markFieldName), single, nullptr);
    // Done before the dialog exists, because its constructor already counts the marks.
    checkInitialRows(*marks, *dataSet, keyIndex, selection);
    QWidget *form = QApplication::activeWindow();
    // The dialog owns the marks and lives until this function returns, which keeps them readable
    // for selectionOf.
    ListPickerDialog dialog(marks, title, single, form);
    const int result = dialog.exec();
    // Without a window manager nothing gives the activation back to the form.
    if (form)
        form->activateWindow();
    if (result != QDialog::Accepted)
        return false;
    selection = selectionOf(*marks, *dataSet, keyIndex);
    return true;
}
