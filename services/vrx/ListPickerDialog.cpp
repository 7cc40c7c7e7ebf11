#include "platform/data/TDataSet.h"
#include "services/vrx/CheckListModel_p.h"
#include "services/vrx/CodePicture_p.h"
#include "services/vrx/ListPickerDialog_p.h"
#include "services/vrx/PickerControls_p.h"
#include "services/vrx/RowSearchModel_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

ListPickerDialog::ListPickerDialog(CheckListModel *marks, const QStringList &keys,
    const QString &title, bool single, QWidget *parent)
    : FilteredTableDialog(marks, title, parent)
    , m_marks(marks)
    , m_keys(keys)
    , m_count(new QLabel(this))
    , m_onlyMarked(new QCheckBox(tr("Só marcados"), this))
{
    setObjectName(QStringLiteral("vrxListPickerDialog"));
    marks->setParent(this);
    sizeColumnsFromFields(marks->firstFieldColumn());
    table()->installEventFilter(this);
    filterEdit()->installEventFilter(this);
    m_onlyMarked->setObjectName(QStringLiteral("chkSoMarcados"));
    filterEdit()->setToolTip(tr("Código ou nome; Ctrl+V marca uma lista de códigos colada"));

    const auto [all, none] = makeMarkButtons(this);
    all->setVisible(!single);
    m_count->setObjectName(QStringLiteral("lblMarcados"));
    buttonRow()->insertWidget(0, all);
    buttonRow()->insertWidget(1, none);
    buttonRow()->insertWidget(2, m_onlyMarked);
    buttonRow()->insertWidget(3, m_count);

    connect(all, &QPushButton::clicked, this,
        [this] { m_marks->setAllChecked(shownDataSetRows(), true); });
    connect(none, &QPushButton::clicked, this,
        [this] { m_marks->setAllChecked(shownDataSetRows(), false); });
    connect(table(), &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() != m_marks->checkColumn())
            toggleCurrent();
    });
    connect(m_onlyMarked, &QCheckBox::toggled, this, [this](bool only) {
        if (only)
            searchModel()->setRowCondition([this](int row) { return m_marks->isChecked(row); });
        else
            searchModel()->setRowCondition({});
        ensureCurrentRow();
    });
    connect(filterEdit(), &QLineEdit::textEdited, this, [this] { m_movedInRows = false; });
    connect(m_marks, &QAbstractItemModel::dataChanged, this, &ListPickerDialog::updateCount);
    connect(searchModel(), &QAbstractItemModel::modelReset, this, &ListPickerDialog::updateCount);
    updateCount();
    filterEdit()->setFocus();
}

// Space toggles the current row in the table, and in the search box while it
// is empty (a search never starts with a blank) or once the arrow or page
// keys have moved in the rows since the search was last typed. Ctrl+V marks
// a pasted list of codes.
bool ListPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == table() || watched == filterEdit()) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            pasteCodes();
            return true;
        }
        const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
        if (space && (watched == table() || filterEdit()->text().isEmpty() || m_movedInRows)) {
            toggleCurrent();
            return true;
        }
        if (watched == filterEdit() && isRowMove(key->key()))
            m_movedInRows = true;
    }
    return FilteredTableDialog::eventFilter(watched, event);
}

bool ListPickerDialog::isRowMove(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
        || key == Qt::Key_PageDown;
}

// Each row is named by its key and by every cell, as stored and as shown.
PastedCodes ListPickerDialog::namesOfRows() const
{
    PastedCodes names;
    QList<CodePicture> pictures;
    for (int column = 0; column < m_marks->columnCount(); ++column)
        pictures.append(CodePicture(
            m_marks->headerData(column, Qt::Horizontal, TDataSet::EditMaskRole).toString()));
    for (int row = 0; row < m_marks->rowCount(); ++row) {
        names.add(m_keys.value(row), row);
        for (int column = m_marks->firstFieldColumn(); column < m_marks->columnCount(); ++column) {
            if (column == m_marks->checkColumn())
                continue;
            const QString cell = m_marks->index(row, column).data().toString();
            names.add(cell, row);
            if (!pictures.at(column).isEmpty())
                names.add(pictures.at(column).of(cell.trimmed()), row);
        }
    }
    return names;
}

void ListPickerDialog::pasteCodes()
{
    if (!m_pasted)
        m_pasted = namesOfRows();
    QStringList unknown;
    QList<int> rows;
    for (const QString &code : PastedCodes::of(QApplication::clipboard()->text())) {
        const QList<int> named = m_pasted->rowsOf(code);
        if (named.isEmpty())
            unknown.append(code);
        rows += named;
    }
    if (!rows.isEmpty())
        m_marks->setAllChecked(rows, true);
    PastedCodes::reportUnknown(unknown);
}

void ListPickerDialog::toggleCurrent()
{
    const int row = currentDataSetRow();
    // The row is negative when there is no current one, as when the search hides every row.
    if (row >= 0)
        m_marks->toggle(row);
}

// "3 marcados · 120 de 20 000 exibidos"
void ListPickerDialog::updateCount()
{
    m_count->setText(
        markedCountText(m_marks->checkedCount(), searchModel()->rowCount(), m_marks->rowCount()));
}
