/*
 * Builds a modal search dialog and keeps its table in step with the search box. A change of text
 * goes to the search model, which filters the given rows, and the first match then becomes
 * current. Two row numberings are in play: table rows, which change with each search, and dataset
 * rows, which callers use; currentDataSetRow and selectDataSetRow translate between them. The
 * search box keeps the focus while an event filter hands the navigation keys to the table.
 */
#include "platform/data/TDataSet.h"
#include "services/vrx/FilteredTableDialog_p.h"
#include "services/vrx/RowSearchModel_p.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

FilteredTableDialog::FilteredTableDialog(
    QAbstractItemModel *rows, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_filter(new QLineEdit(this))
    , m_table(new QTableView(this))
    , m_search(new RowSearchModel(this))
    , m_buttonRow(new QHBoxLayout)
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(title);
    setModal(true);
    m_filter->setObjectName(QStringLiteral("edtFiltro"));
    m_filter->setClearButtonEnabled(true);
    // Lets eventFilter see the keys before the line edit does.
    m_filter->installEventFilter(this);
    m_table->setObjectName(QStringLiteral("grdRegistros"));

    m_search->setSourceModel(rows);
    m_table->setModel(m_search);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next control instead of moving from cell to cell.
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows of one fixed height: a new search costs no per-row header work.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);

    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancelar"));
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto *label = new QLabel(tr("&Localizar:"), this);
    label->setBuddy(m_filter);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(label);
    filterRow->addWidget(m_filter, 1);
    m_buttonRow->addStretch(1);
    m_buttonRow->addWidget(m_buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addLayout(m_buttonRow);

    // textChanged also fires for the clear button and for setText, so those search again as well.
    connect(m_filter, &QLineEdit::textChanged, this, &FilteredTableDialog::filterChanged);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Setting the model leaves the table without a current row, and filterChanged does not run
    // until the text changes.
    ensureCurrentRow();
}

int FilteredTableDialog::currentDataSetRow() const
{
    const QModelIndex current = m_table->currentIndex();
    // The role gives the dataset row; current.row() would be the position among the rows now
    // shown.
    return current.isValid() ? current.data(TDataSet::RowRole).toInt() : -1;
}

void FilteredTableDialog::selectDataSetRow(int dataSetRow)
{
    const int row = m_search->rowOf(dataSetRow);
    // A row hidden by the search leaves the current row as it is, or takes the first one if there
    // is none.
    if (row < 0) {
        ensureCurrentRow();
        return;
    }
    const QModelIndex index = m_search->index(row, 0);
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

const QList<int> &FilteredTableDialog::shownDataSetRows() const
{
    return m_search->shownSourceRows();
}

void FilteredTableDialog::sizeColumnsFromFields(int firstFieldColumn)
{
    const QFontMetrics metrics = m_table->fontMetrics();
    int total = 0;
    for (int column = 0; column < m_search->columnCount(); ++column) {
        // Width in pixels of a column before the first field, the one that holds just a check box.
        int width = 24;
        if (column >= firstFieldColumn) {
            const int chars
                = m_search->headerData(column, Qt::Horizontal, TDataSet::DisplayWidthRole).toInt();
            const QString label = m_search->headerData(column, Qt::Horizontal).toString();
            // The wider of content and label, plus 16 pixels of margin. With characters 7 pixels
            // wide, a field of 10 characters and a label of 50 pixels give max(70, 50) + 16 = 86.
            // A field of 200 characters counts as 60 (436 pixels), and one without a display width
            // counts as 3.
            width = qMax(metrics.averageCharWidth() * qBound(3, chars, 60),
                        metrics.horizontalAdvance(label))
                + 16;
        }
        m_table->setColumnWidth(column, width);
        total += width;
    }
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The 48 extra pixels leave room around the columns. On a screen 1920 pixels wide the limit is
    // 1536: columns of 1000 give 1048, and columns of 200 give 248, raised to 360.
    const int width = qBound(360, total + 48, screen.width() * 8 / 10);
    resize(width, qBound(260, screen.height() / 2, 480));
}

bool FilteredTableDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Delivered at once, while the focus stays in the search box. Returning true keeps the
            // line edit from handling the same key again.
            QApplication::sendEvent(m_table, key);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The new search shows its first match, current and selected.
void FilteredTableDialog::filterChanged(const QString &text)
{
    m_search->setSearch(text);
    // Without a match there is no row to make current.
    if (m_search->rowCount() == 0)
        return;
    const QModelIndex first = m_search->index(0, 0);
    m_table->setCurrentIndex(first);
    m_table->scrollTo(first, QAbstractItemView::PositionAtTop);
}

void FilteredTableDialog::ensureCurrentRow()
{
    if (m_search->rowCount() == 0 || m_table->currentIndex().isValid())
        return;
    m_table->setCurrentIndex(m_search->index(0, 0));
}
