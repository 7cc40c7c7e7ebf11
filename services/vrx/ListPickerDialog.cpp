/*
 * Builds the mark-and-search window on top of the shared filter table and keeps its counter
 * current. Marks live in the check model and are addressed by dataset row, while the search model
 * decides which rows are visible, so a hidden row keeps its mark. Key presses come in through the
 * event filter, buttons and double clicks through the connections, and both end in the check
 * model, whose change signal refreshes the counter.
 */
#include "services/vrx/CheckListModel_p.h"
#include "services/vrx/ListPickerDialog_p.h"
#include "services/vrx/RowSearchModel_p.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

ListPickerDialog::ListPickerDialog(
    CheckListModel *marks, const QString &title, bool single, QWidget *parent)
    : FilteredTableDialog(marks, title, parent)
    , m_marks(marks)
    , m_count(new QLabel(this))
    , m_onlyMarked(new QCheckBox(tr("Só marcados"), this))
{
    setObjectName(QStringLiteral("vrxListPickerDialog"));
    // From here the dialog deletes the model, so the caller must not read the marks after the
    // dialog is gone.
    marks->setParent(this);
    sizeColumnsFromFields(marks->firstFieldColumn());
    table()->installEventFilter(this);
    filterEdit()->installEventFilter(this);
    m_onlyMarked->setObjectName(QStringLiteral("chkSoMarcados"));

    auto *all = new QPushButton(tr("Marcar &todos"), this);
    all->setObjectName(QStringLiteral("btnMarcarTodos"));
    auto *none = new QPushButton(tr("&Desmarcar todos"), this);
    none->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    // An auto-default button in a dialog can answer Enter, which here has to confirm.
    for (QPushButton *button : { all, none })
        button->setAutoDefault(false);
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
        // Clicks on the check column already change the mark, and toggling again would undo that.
        if (index.column() != m_marks->checkColumn())
            toggleCurrent();
    });
    connect(m_onlyMarked, &QCheckBox::toggled, this, [this](bool only) {
        // The condition runs when the search model filters, so a row unmarked later stays visible
        // until the next filtering.
        if (only)
            searchModel()->setRowCondition([this](int row) { return m_marks->isChecked(row); });
        else
            searchModel()->setRowCondition({});
        // Filtering resets the model, which clears the view's current row.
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
// keys have moved in the rows since the search was last typed.
bool ListPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == table() || watched == filterEdit()) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
        if (space && (watched == table() || filterEdit()->text().isEmpty() || m_movedInRows)) {
            toggleCurrent();
            // Consumed, or the search box would also type the blank.
            return true;
        }
        // The key is noted here and still goes on to the base filter.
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
    m_count->setText(tr("%1 marcados · %2 de %3 exibidos")
                         .arg(grouped(m_marks->checkedCount()), grouped(searchModel()->rowCount()),
                             grouped(m_marks->rowCount())));
}

// Thousands apart by a blank: "20 000".
QString ListPickerDialog::grouped(int number)
{
    // Blanks go in from the right, so the places still to come do not shift: 1234567 becomes "1234
    // 567", then "1 234 567".
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return digits;
}
