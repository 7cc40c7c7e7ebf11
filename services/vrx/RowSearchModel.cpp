#include "platform/data/SearchFold.h"
#include "platform/data/TDataSet.h"
#include "services/vrx/RowSearchModel_p.h"

namespace {

// Separates the cells of a row's search text, so a word never spans two cells.
constexpr QChar cellSeparator = u'\n';

} // namespace

RowSearchModel::RowSearchModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

QString RowSearchModel::folded(QStringView text)
{
    return foldedForSearch(text);
}

void RowSearchModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    // Otherwise the old source would go on resetting this model.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(
            m_source, &QAbstractItemModel::dataChanged, this, &RowSearchModel::sourceDataChanged);
        // The source's reset is mirrored in two halves, so views let go of their indexes before
        // the rows change.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
            rebuildSearchTexts();
            refilter();
            endResetModel();
        });
        // A row inserted or removed shifts the source row numbers held here, so these signals lead
        // to a full rebuild.
        for (const auto signal :
            { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
            connect(m_source, signal, this, &RowSearchModel::sourceShapeChanged);
        connect(m_source, &QAbstractItemModel::layoutChanged, this,
            &RowSearchModel::sourceShapeChanged);
        connect(m_source, &QAbstractItemModel::headerDataChanged, this,
            &RowSearchModel::sourceShapeChanged);
    }
    rebuildSearchTexts();
    refilter();
    endResetModel();
}

void RowSearchModel::setSearch(const QString &text)
{
    const QStringList words = folded(text).split(u' ', Qt::SkipEmptyParts);
    m_search = text;
    // Typing a blank after "arroz" or changing its case leaves the words equal, and skipping the
    // reset keeps the view's current row.
    if (words == m_words)
        return;
    m_words = words;
    beginResetModel();
    refilter();
    endResetModel();
}

// Filters again on every call, since two predicates cannot be tested for equality.
void RowSearchModel::setRowCondition(std::function<bool(int sourceRow)> condition)
{
    m_condition = std::move(condition);
    beginResetModel();
    refilter();
    endResetModel();
}

int RowSearchModel::rowOf(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < m_rowOfSource.size() ? m_rowOfSource.at(sourceRow) : -1;
}

void RowSearchModel::rebuildSearchTexts()
{
    m_pictures.clear();
    m_searchTexts.clear();
    if (!m_source)
        return;
    const int columns = m_source->columnCount();
    for (int column = 0; column < columns; ++column)
        m_pictures.append(CodePicture(
            m_source->headerData(column, Qt::Horizontal, TDataSet::EditMaskRole).toString()));
    const int rows = m_source->rowCount();
    m_searchTexts.reserve(rows);
    QString text;
    for (int row = 0; row < rows; ++row) {
        text.clear();
        for (int column = 0; column < columns; ++column) {
            const QString cell = m_source->index(row, column).data(Qt::DisplayRole).toString();
            if (cell.isEmpty())
                continue;
            text += cell;
            text += cellSeparator;
            if (!m_pictures.at(column).isEmpty()) {
                text += m_pictures.at(column).of(cell);
                text += cellSeparator;
            }
        }
        m_searchTexts.append(folded(text));
    }
}

bool RowSearchModel::matches(int sourceRow) const
{
    if (m_condition && !m_condition(sourceRow))
        return false;
    const QString &text = m_searchTexts.at(sourceRow);
    // Without words no test can fail, so a blank search keeps the row.
    for (const QString &word : m_words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}

// The two lists are inverse: if source rows 1 and 3 of four match, m_shown is {1, 3} and
// m_rowOfSource is {-1, 0, -1, 1}.
void RowSearchModel::refilter()
{
    const int rows = int(m_searchTexts.size());
    m_shown.clear();
    m_shown.reserve(rows);
    m_rowOfSource.fill(-1, rows);
    for (int row = 0; row < rows; ++row) {
        if (!matches(row))
            continue;
        m_rowOfSource[row] = int(m_shown.size());
        m_shown.append(row);
    }
}

int RowSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int RowSearchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant RowSearchModel::data(const QModelIndex &index, int role) const
{
    // Without a source there are no columns, so this check also rules out a null m_source below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QModelIndex source = m_source->index(m_shown.at(index.row()), index.column());
    if (role == Qt::DisplayRole && !m_pictures.at(index.column()).isEmpty())
        return m_pictures.at(index.column()).of(source.data(role).toString());
    return source.data(role);
}

bool RowSearchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    return m_source->setData(m_source->index(m_shown.at(index.row()), index.column()), value, role);
}

QVariant RowSearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source || orientation != Qt::Horizontal)
        return {};
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags RowSearchModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return m_source->index(m_shown.at(index.row()), index.column()).flags()
        | Qt::ItemNeverHasChildren;
}

// Marks change in place: the rows stay where they are until the next search.
void RowSearchModel::sourceDataChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // With no row shown, the last index below would ask for row -1.
    if (m_shown.isEmpty())
        return;
    const int first = topLeft.row();
    const int last = bottomRight.row();
    if (first == last) {
        const int row = rowOf(first);
        if (row >= 0)
            emit dataChanged(index(row, topLeft.column()), index(row, bottomRight.column()), roles);
        return;
    }
    // Either end of a longer range may be hidden and have no row here, so all shown rows are
    // announced.
    emit dataChanged(
        index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
}

// Rows or columns came or went, or their headers changed: everything is built again.
void RowSearchModel::sourceShapeChanged()
{
    beginResetModel();
    rebuildSearchTexts();
    refilter();
    endResetModel();
}
