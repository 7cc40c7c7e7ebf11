#include "platform/reports/ReportDesignerTable.h"

#include "platform/widgets/WidgetGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Edits a choice cell with a combo box of the column's texts.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    ChoiceDelegate(const QStringList &choices, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_choices(choices)
    { }

    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->addItems(m_choices);
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // A text that is not among the choices gives -1 here, and the box then opens on the first
        // choice.
        combo->setCurrentIndex(std::max(0, int(m_choices.indexOf(index.data().toString()))));
    }

    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The cell keeps the chosen text, not its index; choice() looks the index up again.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    QStringList m_choices;
};

} // namespace

ReportDesignerTable::ReportDesignerTable(const QList<Column> &columns, QWidget *parent)
    : QWidget(parent)
    , m_columns(columns)
    , m_table(new QTableWidget(0, int(columns.size()), this))
{
    QStringList headers;
    for (int c = 0; c < columns.size(); ++c) {
        headers.append(columns.at(c).header);
        m_table->setColumnWidth(c, columns.at(c).width);
        if (columns.at(c).kind == Kind::Choice)
            m_table->setItemDelegateForColumn(
                c, new ChoiceDelegate(columns.at(c).choices, m_table));
    }
    m_table->setHorizontalHeaderLabels(headers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setTabKeyNavigation(false); // Tab leaves the table; arrows move between cells

    auto *insert = new QPushButton(tr("&Inserir"), this);
    auto *remove = new QPushButton(tr("&Excluir"), this);
    auto *up = new QPushButton(tr("Aci&ma"), this);
    auto *down = new QPushButton(tr("A&baixo"), this);
    m_buttons = { insert, remove, up, down };
    insert->setToolTip(tr("Inserir uma linha (Ctrl+Ins)"));
    remove->setToolTip(tr("Excluir a linha atual (Ctrl+Del)"));
    up->setToolTip(tr("Subir a linha atual (Ctrl+Seta para cima)"));
    down->setToolTip(tr("Descer a linha atual (Ctrl+Seta para baixo)"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : { insert, remove, up, down })
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *s = new QShortcut(keys, m_table);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [action] { krdwidgets::guard(action); });
    };
    const auto onInsert = [this] { insertRow(); };
    const auto onRemove = [this] { removeRow(); };
    const auto onUp = [this] { moveRow(-1); };
    const auto onDown = [this] { moveRow(1); };
    connect(insert, &QPushButton::clicked, this, [onInsert] { krdwidgets::guard(onInsert); });
    connect(remove, &QPushButton::clicked, this, [onRemove] { krdwidgets::guard(onRemove); });
    connect(up, &QPushButton::clicked, this, [onUp] { krdwidgets::guard(onUp); });
    connect(down, &QPushButton::clicked, this, [onDown] { krdwidgets::guard(onDown); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert), onInsert);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), onRemove);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), onUp);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), onDown);
}

void ReportDesignerTable::setButtonTexts(const QStringList &texts)
{
    for (int b = 0; b < m_buttons.size() && b < texts.size(); ++b)
        m_buttons.at(b)->setText(texts.at(b));
}

int ReportDesignerTable::rowCount() const
{
    return m_table->rowCount();
}

void ReportDesignerTable::clear()
{
    m_table->setRowCount(0);
}

int ReportDesignerTable::appendRow()
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    fillRow(row);
    return row;
}

// Gives every cell of the row an item, which setText() and setChecked() rely on: they use the item
// without testing for null. A check cell loses its editable flag, so it is only ticked and never
// opens a text editor; it starts ticked when the column's initial value is "1".
void ReportDesignerTable::fillRow(int row)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        auto *cell = new QTableWidgetItem;
        if (m_columns.at(c).kind == Kind::Check) {
            cell->setFlags((cell->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            cell->setCheckState(
                m_columns.at(c).initial == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        } else {
            cell->setText(m_columns.at(c).initial);
        }
        m_table->setItem(row, c, cell);
    }
}

QTableWidgetItem *ReportDesignerTable::item(int row, int column) const
{
    return m_table->item(row, column);
}

QString ReportDesignerTable::text(int row, int column) const
{
    const QTableWidgetItem *cell = m_table->item(row, column);
    return cell ? cell->text() : QString();
}

void ReportDesignerTable::setText(int row, int column, const QString &text)
{
    m_table->item(row, column)->setText(text);
}

int ReportDesignerTable::choice(int row, int column) const
{
    return std::max(0, int(m_columns.at(column).choices.indexOf(text(row, column))));
}

void ReportDesignerTable::setChoice(int row, int column, int index)
{
    // An index outside the choices gives an empty text, which choice() later reads as 0.
    setText(row, column, m_columns.at(column).choices.value(index));
}

bool ReportDesignerTable::checked(int row, int column) const
{
    const QTableWidgetItem *cell = m_table->item(row, column);
    return cell && cell->checkState() == Qt::Checked;
}

void ReportDesignerTable::setChecked(int row, int column, bool checked)
{
    m_table->item(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool ReportDesignerTable::number(int row, int column, double &value) const
{
    QString cell = text(row, column).trimmed();
    // A comma counts as the decimal point, so "12,5" gives 12.5. Thousands separators are not
    // taken: "1.234,5" becomes "1.234.5" and is refused.
    cell.replace(u',', u'.');
    bool ok = false;
    value = cell.toDouble(&ok);
    return ok;
}

void ReportDesignerTable::focusCell(int row, int column)
{
    m_table->setCurrentCell(row, column);
    m_table->setFocus();
}

void ReportDesignerTable::insertRow()
{
    // The new row goes below the current one (current row 2 gives row 3), or to the end when no
    // cell is current.
    const int row = m_table->currentRow() < 0 ? m_table->rowCount() : m_table->currentRow() + 1;
    m_table->insertRow(row);
    fillRow(row);
    focusCell(row, 0);
    emit rowsChanged();
}

void ReportDesignerTable::removeRow()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    m_table->removeRow(row);
    // The focus stays at the same position, or moves to the new last row: after removing row 4 of
    // rows 0 to 4 it goes to min(4, 3) = 3. An emptied table has no cell to focus.
    if (m_table->rowCount() > 0)
        focusCell(std::min(row, m_table->rowCount() - 1), std::max(0, m_table->currentColumn()));
    emit rowsChanged();
}

void ReportDesignerTable::moveRow(int delta)
{
    const int row = m_table->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_table->rowCount())
        return;
    // Read before the cells are taken out, so the focus can follow the row in the same column.
    const int column = m_table->currentColumn();
    for (int c = 0; c < m_columns.size(); ++c) {
        // takeItem() hands over the item without deleting it, while setItem() deletes what it
        // replaces. Both cells are therefore taken before either is put back, and flags and check
        // states travel with the items.
        QTableWidgetItem *a = m_table->takeItem(row, c);
        QTableWidgetItem *b = m_table->takeItem(target, c);
        m_table->setItem(row, c, b);
        m_table->setItem(target, c, a);
    }
    focusCell(target, std::max(0, column));
    emit rowsChanged();
}
