#include "services/vrx/CheckListModel_p.h"
#include "services/vrx/ListPickerDialog_p.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

ListPickerDialog::ListPickerDialog(
    CheckListModel *marks, const QString &title, bool single, QWidget *parent)
    : FilteredTableDialog(marks, title, parent)
    , m_marks(marks)
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("vrxListPickerDialog"));
    marks->setParent(this);
    sizeColumnsFromFields(marks->firstFieldColumn());
    table()->installEventFilter(this);

    auto *all = new QPushButton(tr("Marcar &todos"), this);
    all->setObjectName(QStringLiteral("btnMarcarTodos"));
    auto *none = new QPushButton(tr("&Desmarcar todos"), this);
    none->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    for (QPushButton *button : { all, none })
        button->setAutoDefault(false);
    all->setVisible(!single);
    m_count->setObjectName(QStringLiteral("lblMarcados"));
    buttonRow()->insertWidget(0, all);
    buttonRow()->insertWidget(1, none);
    buttonRow()->insertWidget(2, m_count);

    connect(all, &QPushButton::clicked, this,
        [this] { m_marks->setAllChecked(shownDataSetRows(), true); });
    connect(none, &QPushButton::clicked, this,
        [this] { m_marks->setAllChecked(shownDataSetRows(), false); });
    connect(table(), &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() != m_marks->checkColumn())
            toggleCurrent();
    });
    connect(m_marks, &QAbstractItemModel::dataChanged, this, &ListPickerDialog::updateCount);
    updateCount();
    table()->setFocus();
}

bool ListPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            toggleCurrent();
            return true;
        }
    }
    return FilteredTableDialog::eventFilter(watched, event);
}

void ListPickerDialog::toggleCurrent()
{
    const int row = currentDataSetRow();
    if (row >= 0)
        m_marks->toggle(row);
}

void ListPickerDialog::updateCount()
{
    m_count->setText(tr("%1 de %2 marcados").arg(m_marks->checkedCount()).arg(m_marks->rowCount()));
}
