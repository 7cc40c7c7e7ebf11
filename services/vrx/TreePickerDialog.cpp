#include "services/vrx/CodeTreeModel_p.h"
#include "services/vrx/PastedCodes_p.h"
#include "services/vrx/PickerControls_p.h"
#include "services/vrx/TreePickerDialog_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

TreePickerDialog::TreePickerDialog(
    CodeTreeModel *tree, const PastedCodes &pasted, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_tree(tree)
    , m_pasted(pasted)
    , m_filter(new QLineEdit(this))
    , m_view(new QTreeView(this))
    , m_count(new QLabel(this))
    , m_onlyMarked(new QCheckBox(tr("Só marcados"), this))
{
    setObjectName(QStringLiteral("vrxTreePickerDialog"));
    setWindowTitle(title);
    setModal(true);
    tree->setParent(this);
    m_filter->setObjectName(QStringLiteral("edtFiltro"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setToolTip(tr("Código ou nome; Ctrl+V marca uma lista de códigos colada"));
    m_view->setObjectName(QStringLiteral("trvRegistros"));
    m_view->setModel(tree);
    // Rows of one height and no animation: opening thousands of rows at a
    // keystroke costs one pass.
    m_view->setUniformRowHeights(true);
    m_view->setAnimated(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->header()->setStretchLastSection(true);
    m_onlyMarked->setObjectName(QStringLiteral("chkSoMarcados"));
    m_count->setObjectName(QStringLiteral("lblMarcados"));
    // Room for the widest count, so that the buttons do not move as it changes.
    m_count->setMinimumWidth(
        m_count->fontMetrics().horizontalAdvance(markedCountText(99999, 99999, 99999)));
    m_filter->installEventFilter(this);
    m_view->installEventFilter(this);
    buildLayout();
    sizeColumns();

    connect(m_filter, &QLineEdit::textChanged, this, &TreePickerDialog::searchChanged);
    connect(m_filter, &QLineEdit::textEdited, this, [this] { m_movedInRows = false; });
    connect(m_onlyMarked, &QCheckBox::toggled, this, [this](bool only) {
        if (only)
            m_tree->setLeafCondition([this](int leaf) { return m_tree->isChecked(leaf); });
        else
            m_tree->setLeafCondition({});
        showTree();
    });
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() != 0 && m_tree->leafOf(index) >= 0)
            m_tree->toggle(index);
    });
    connect(m_tree, &QAbstractItemModel::dataChanged, this, &TreePickerDialog::updateCount);
    connect(m_tree, &QAbstractItemModel::modelReset, this, &TreePickerDialog::updateCount);
    showTree();
    updateCount();
    m_filter->setFocus();
}

void TreePickerDialog::buildLayout()
{
    const auto [all, none] = makeMarkButtons(this);
    connect(all, &QPushButton::clicked, this,
        [this] { m_tree->setLeavesChecked(m_tree->shownLeaves(), true); });
    connect(none, &QPushButton::clicked, this,
        [this] { m_tree->setLeavesChecked(m_tree->shownLeaves(), false); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancelar"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *label = new QLabel(tr("&Localizar:"), this);
    label->setBuddy(m_filter);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(label);
    filterRow->addWidget(m_filter, 1);
    auto *buttonRow = new QHBoxLayout;
    for (QWidget *widget : std::initializer_list<QWidget *> { all, none, m_onlyMarked, m_count })
        buttonRow->addWidget(widget);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttonRow);
}

// The code, a wide name and the last columns (the unit) as narrow as their titles.
void TreePickerDialog::sizeColumns()
{
    const QFontMetrics metrics = m_view->fontMetrics();
    const int columns = m_tree->columnCount();
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        const QString title
            = m_tree->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        int width = metrics.horizontalAdvance(title) + 24;
        if (column == 0)
            width = qMax(width, metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 80);
        else if (column == 1)
            width = metrics.averageCharWidth() * 50;
        else
            width = qMax(width, metrics.horizontalAdvance(QStringLiteral("UNID")) + 16);
        m_view->setColumnWidth(column, width);
        total += width;
    }
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    resize(qBound(360, total + 48, screen.width() * 8 / 10),
        qBound(260, screen.height() * 6 / 10, 560));
}

// Space toggles the current row in the tree, and in the search box while it
// is empty or once the arrow or page keys have moved in the rows; those keys
// move in the tree from the search box; Ctrl+V marks a pasted list of codes.
bool TreePickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_view || watched == m_filter) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            pasteCodes();
            return true;
        }
        const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
        if (space && (watched == m_view || m_filter->text().isEmpty() || m_movedInRows)) {
            toggleCurrent();
            return true;
        }
        if (watched == m_filter) {
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                m_movedInRows = true;
                QApplication::sendEvent(m_view, key);
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TreePickerDialog::searchChanged(const QString &text)
{
    m_tree->setSearch(text);
    showTree();
}

// With a search (or only the marked) every row kept is open; without, the
// groups and subgroups. The first row found becomes current.
void TreePickerDialog::showTree()
{
    if (m_filter->text().trimmed().isEmpty() && !m_onlyMarked->isChecked())
        m_view->expandToDepth(0);
    else
        m_view->expandAll();
    QModelIndex first = m_tree->firstFound();
    if (!first.isValid())
        first = m_tree->index(0, 0);
    if (!first.isValid())
        return;
    m_view->setCurrentIndex(first);
    m_view->scrollTo(first, QAbstractItemView::PositionAtTop);
}

void TreePickerDialog::toggleCurrent()
{
    m_tree->toggle(m_view->currentIndex());
}

void TreePickerDialog::pasteCodes()
{
    const QStringList codes = PastedCodes::of(QApplication::clipboard()->text());
    QStringList unknown;
    QList<int> leaves;
    for (const QString &code : codes) {
        const QList<int> nodes = m_pasted.rowsOf(code);
        if (nodes.isEmpty())
            unknown.append(code);
        for (const int node : nodes)
            leaves += m_tree->leavesUnder(node);
    }
    m_tree->setLeavesChecked(leaves, true);
    PastedCodes::reportUnknown(unknown);
}

// "3 marcados · 120 de 20 000 exibidos"
void TreePickerDialog::updateCount()
{
    m_count->setText(
        markedCountText(m_tree->checkedCount(), m_tree->shownLeafCount(), m_tree->leafCount()));
}
