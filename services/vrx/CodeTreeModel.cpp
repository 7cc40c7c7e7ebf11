#include "platform/data/TDataSet.h"
#include "services/vrx/CodeTreeModel_p.h"
#include "services/vrx/GroupedNumber.h"
#include "services/vrx/RowSearchModel_p.h"

#include <QFont>
#include <QHash>
#include <algorithm>

namespace {

constexpr int maxWords = 64; // words met are kept as bits

} // namespace

CodeTreeModel::CodeTreeModel(const QList<Row> &upper, const QList<Row> &leaves,
    const QStringList &headers, const CodePicture &picture, QObject *parent)
    : QAbstractItemModel(parent)
    , m_picture(picture)
    , m_headers(headers)
    , m_checked(leaves.size(), false)
{
    build(upper, leaves);
    refilter();
}

// Upper rows are found by their codes; each row goes under the upper row
// with the longest code that its own code starts with.
void CodeTreeModel::build(const QList<Row> &upper, const QList<Row> &leaves)
{
    m_upperCount = int(upper.size());
    m_nodes.reserve(upper.size() + leaves.size());
    QHash<QString, int> upperByCode;
    QList<qsizetype> lengths;
    for (const Row &row : upper) {
        upperByCode.insert(row.code, int(m_nodes.size()));
        if (!lengths.contains(row.code.size()))
            lengths.append(row.code.size());
        Node entry;
        entry.code = row.code;
        entry.cells = row.cells;
        m_nodes.append(entry);
    }
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    for (int leaf = 0; leaf < leaves.size(); ++leaf) {
        Node entry;
        entry.leaf = leaf;
        entry.code = leaves.at(leaf).code;
        entry.cells = leaves.at(leaf).cells;
        m_nodes.append(entry);
    }

    for (int node = 0; node < m_nodes.size(); ++node) {
        Node &entry = m_nodes[node];
        for (const qsizetype length : lengths) {
            if (length >= entry.code.size())
                continue;
            const int above = upperByCode.value(entry.code.left(length), -1);
            if (above >= 0) {
                entry.parent = above;
                break;
            }
        }
        (entry.parent >= 0 ? m_nodes[entry.parent].children : m_roots).append(node);
        entry.shownCode = m_picture.of(entry.code);
        entry.foldedCode = RowSearchModel::folded(entry.code);
        entry.foldedShown = RowSearchModel::folded(entry.shownCode);
        QString text;
        for (int column = 1; column < entry.cells.size(); ++column)
            text += entry.cells.at(column) + u'\n';
        entry.foldedText = RowSearchModel::folded(text);
        if (entry.leaf >= 0) {
            entry.leaves = 1;
            for (int above = entry.parent; above >= 0; above = m_nodes.at(above).parent)
                ++m_nodes[above].leaves;
        }
    }
    const auto byCode = [this](int a, int b) { return m_nodes.at(a).code < m_nodes.at(b).code; };
    for (Node &entry : m_nodes)
        std::stable_sort(entry.children.begin(), entry.children.end(), byCode);
    std::stable_sort(m_roots.begin(), m_roots.end(), byCode);
}

int CodeTreeModel::upperNode(const QString &code) const
{
    for (int node = 0; node < m_upperCount; ++node) {
        if (m_nodes.at(node).code == code)
            return node;
    }
    return -1;
}

void CodeTreeModel::setSearch(const QString &text)
{
    QStringList words = RowSearchModel::folded(text).split(u' ', Qt::SkipEmptyParts);
    words = words.mid(0, maxWords);
    if (words == m_words)
        return;
    m_words = words;
    m_codeWord.clear();
    for (const QString &word : m_words) {
        const bool digits
            = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
        m_codeWord.append(digits && std::all_of(word.cbegin(), word.cend(), [this](QChar c) {
            return c.isDigit() || m_picture.isLiteral(c);
        }));
    }
    beginResetModel();
    refilter();
    endResetModel();
}

void CodeTreeModel::setLeafCondition(std::function<bool(int leaf)> condition)
{
    m_condition = std::move(condition);
    beginResetModel();
    refilter();
    endResetModel();
}

quint64 CodeTreeModel::wordsMet(const Node &node) const
{
    quint64 met = 0;
    for (int word = 0; word < m_words.size(); ++word) {
        const QString &text = m_words.at(word);
        const bool meets = node.foldedCode.startsWith(text) || node.foldedShown.startsWith(text)
            || (!m_codeWord.at(word) && node.foldedText.contains(text));
        if (meets)
            met |= quint64(1) << word;
    }
    return met;
}

quint64 CodeTreeModel::allWords() const
{
    return m_words.isEmpty() ? 0 : ~quint64(0) >> (64 - m_words.size());
}

void CodeTreeModel::refilter()
{
    const int nodes = int(m_nodes.size());
    m_shownChildren = QList<QList<int>>(nodes + 1);
    m_shownRow.fill(-1, nodes);
    m_found.fill(false, nodes);
    m_shownLeaves = 0;
    keepChildren(nodes, m_roots, 0, false);
}

// Fills the shown children of `node` (the roots' list for m_nodes.size());
// whether any is kept.
bool CodeTreeModel::keepChildren(int node, const QList<int> &children, quint64 met, bool found)
{
    QList<int> &shown = m_shownChildren[node];
    for (const int child : children) {
        if (keep(child, met, found)) {
            m_shownRow[child] = int(shown.size());
            shown.append(child);
        }
    }
    return !shown.isEmpty();
}

// Whether `node` stays, given the words met above it and whether a row above
// was found; a found row keeps all under it (the leaves that the condition
// lets through, the upper rows holding one).
bool CodeTreeModel::keep(int node, quint64 met, bool aboveFound)
{
    const Node &entry = m_nodes.at(node);
    if (!aboveFound)
        met |= wordsMet(entry);
    const bool found = aboveFound || met == allWords();
    m_found[node] = found && !aboveFound;
    if (entry.leaf >= 0) {
        const bool kept = found && (!m_condition || m_condition(entry.leaf));
        m_shownLeaves += kept ? 1 : 0;
        return kept;
    }
    const bool any = keepChildren(node, entry.children, met, found);
    return any || (found && !m_condition && entry.children.isEmpty());
}

int CodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const int node = parent.isValid() ? int(parent.internalId()) : int(m_nodes.size());
    return int(m_shownChildren.at(node).size());
}

int CodeTreeModel::columnCount(const QModelIndex &) const
{
    return int(m_headers.size());
}

QModelIndex CodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const int node = parent.isValid() ? int(parent.internalId()) : int(m_nodes.size());
    const QList<int> &children = m_shownChildren.at(node);
    if (row < 0 || row >= children.size() || column < 0 || column >= m_headers.size())
        return {};
    return createIndex(row, column, quintptr(children.at(row)));
}

QModelIndex CodeTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(m_nodes.at(int(child.internalId())).parent, 0);
}

QModelIndex CodeTreeModel::indexOf(int node, int column) const
{
    if (node < 0 || m_shownRow.at(node) < 0)
        return {};
    return createIndex(m_shownRow.at(node), column, quintptr(node));
}

QVariant CodeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int node = int(index.internalId());
    const Node &entry = m_nodes.at(node);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (column == 0)
            return entry.shownCode;
        QString text = entry.cells.value(column);
        if (column == 1 && entry.leaf < 0 && entry.checkedLeaves > 0)
            text += entry.checkedLeaves == entry.leaves
                ? QStringLiteral(" (%1)").arg(GroupedNumber(entry.leaves))
                : QStringLiteral(" (%1 de %2)")
                      .arg(GroupedNumber(entry.checkedLeaves), GroupedNumber(entry.leaves));
        return text;
    }
    case Qt::CheckStateRole:
        if (column != 0)
            return {};
        if (entry.leaf >= 0)
            return m_checked.at(entry.leaf) ? Qt::Checked : Qt::Unchecked;
        if (entry.checkedLeaves == 0)
            return Qt::Unchecked;
        return entry.checkedLeaves == entry.leaves ? Qt::Checked : Qt::PartiallyChecked;
    case Qt::FontRole:
        if (entry.leaf < 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case TDataSet::RowRole:
        return entry.leaf;
    default:
        return {};
    }
}

bool CodeTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    setLeavesChecked(leavesUnder(int(index.internalId())), value.toInt() == Qt::Checked);
    return true;
}

QVariant CodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_headers.value(section);
}

Qt::ItemFlags CodeTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    if (m_nodes.at(int(index.internalId())).leaf >= 0)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

int CodeTreeModel::leafOf(const QModelIndex &index) const
{
    return index.isValid() ? m_nodes.at(int(index.internalId())).leaf : -1;
}

QList<int> CodeTreeModel::leavesUnder(int node) const
{
    QList<int> leaves;
    QList<int> pending { node };
    while (!pending.isEmpty()) {
        const Node &entry = m_nodes.at(pending.takeLast());
        if (entry.leaf >= 0)
            leaves.append(entry.leaf);
        for (auto child = entry.children.crbegin(); child != entry.children.crend(); ++child)
            pending.append(*child);
    }
    return leaves;
}

void CodeTreeModel::toggle(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QModelIndex mark = index.siblingAtColumn(0);
    setData(mark,
        mark.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
        Qt::CheckStateRole);
}

// One leaf repaints its row and the rows above it; more repaint every row.
void CodeTreeModel::setLeavesChecked(const QList<int> &leaves, bool checked)
{
    int changed = -1;
    int count = 0;
    for (const int leaf : leaves) {
        if (leaf < 0 || leaf >= m_checked.size() || m_checked.at(leaf) == checked)
            continue;
        m_checked[leaf] = checked;
        m_checkedCount += checked ? 1 : -1;
        const int node = m_upperCount + leaf;
        for (int above = m_nodes.at(node).parent; above >= 0; above = m_nodes.at(above).parent)
            m_nodes[above].checkedLeaves += checked ? 1 : -1;
        changed = node;
        ++count;
    }
    if (count == 1) {
        for (int node = changed; node >= 0; node = m_nodes.at(node).parent)
            nodeChanged(node);
        return;
    }
    if (count == 0)
        return;
    for (int node = 0; node <= m_nodes.size(); ++node) {
        const QList<int> &shown = m_shownChildren.at(node);
        if (shown.isEmpty())
            continue;
        emit dataChanged(indexOf(shown.constFirst(), 0),
            indexOf(shown.constLast(), int(m_headers.size()) - 1),
            { Qt::CheckStateRole, Qt::DisplayRole });
    }
}

void CodeTreeModel::nodeChanged(int node)
{
    const QModelIndex first = indexOf(node, 0);
    if (first.isValid())
        emit dataChanged(first, indexOf(node, int(m_headers.size()) - 1),
            { Qt::CheckStateRole, Qt::DisplayRole });
}

// Visits the shown rows in tree order until `visit` returns false.
void CodeTreeModel::visitShown(const std::function<bool(int node)> &visit) const
{
    QList<int> pending;
    const QList<int> &roots = m_shownChildren.at(m_nodes.size());
    for (auto root = roots.crbegin(); root != roots.crend(); ++root)
        pending.append(*root);
    while (!pending.isEmpty()) {
        const int node = pending.takeLast();
        if (!visit(node))
            return;
        const QList<int> &children = m_shownChildren.at(node);
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.append(*child);
    }
}

QList<int> CodeTreeModel::shownLeaves() const
{
    QList<int> leaves;
    leaves.reserve(m_shownLeaves);
    visitShown([&](int node) {
        if (m_nodes.at(node).leaf >= 0)
            leaves.append(m_nodes.at(node).leaf);
        return true;
    });
    return leaves;
}

QModelIndex CodeTreeModel::firstFound() const
{
    QModelIndex found;
    visitShown([&](int node) {
        if (m_found.at(node))
            found = indexOf(node, 0);
        return !found.isValid();
    });
    return found;
}
