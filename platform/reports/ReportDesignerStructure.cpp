#include "platform/reports/ReportDesignerStructure.h"

namespace {

constexpr int keyRole = Qt::UserRole;

QString itemText(const ReportItem &item)
{
    switch (item.kind) {
    case ReportItem::Kind::Line:
        return QObject::tr("Linha");
    case ReportItem::Kind::Field:
        return QObject::tr("Campo %1").arg(item.field);
    case ReportItem::Kind::Text:
        break;
    }
    return QObject::tr("Texto \"%1\"").arg(item.text);
}

} // namespace

ReportDesignerStructure::ReportDesignerStructure(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            emit keysSelected(selectedKeys());
    });
}

void ReportDesignerStructure::addNode(
    QTreeWidgetItem *parent, const QString &text, const ReportDesignerPage::Key &key)
{
    auto *node = new QTreeWidgetItem(parent, { text });
    node->setData(0, keyRole, int(m_keys.size()));
    m_keys.append(key);
}

void ReportDesignerStructure::showPage(const ReportDesignerPage &page)
{
    using Key = ReportDesignerPage::Key;
    using Strip = ReportDesignerPage::Strip;
    m_filling = true;
    clear();
    m_keys.clear();
    const ReportDefinition &def = page.definition();
    for (const Strip &strip : page.strips()) {
        auto *node = new QTreeWidgetItem(this, { strip.name });
        node->setFlags(Qt::ItemIsEnabled);
        if (strip.kind == Strip::Kind::Band) {
            const QList<ReportItem> &items = def.band(strip.band).items;
            for (int i = 0; i < items.size(); ++i)
                addNode(node, itemText(items.at(i)), Key { Key::Role::Item, strip.band, i });
        } else if (strip.kind == Strip::Kind::Detail) {
            for (int c = 0; c < def.columns.size(); ++c)
                addNode(node,
                    tr("Coluna %1 (%2 mm)")
                        .arg(def.columns.at(c).field)
                        .arg(QString::number(def.columns.at(c).width, 'g', 6)),
                    Key { Key::Role::Column, ReportDefinition::BandKind::Title, c });
        }
    }
    expandAll();
    m_filling = false;
    selectKeys(page.selection());
}

void ReportDesignerStructure::selectKeys(const QList<ReportDesignerPage::Key> &keys)
{
    m_filling = true;
    clearSelection();
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QVariant index = (*it)->data(0, keyRole);
        if (index.isValid() && keys.contains(m_keys.at(index.toInt()))) {
            (*it)->setSelected(true);
            scrollToItem(*it);
        }
    }
    m_filling = false;
}

QList<ReportDesignerPage::Key> ReportDesignerStructure::selectedKeys() const
{
    QList<ReportDesignerPage::Key> keys;
    for (const QTreeWidgetItem *node : selectedItems()) {
        const QVariant index = node->data(0, keyRole);
        if (index.isValid())
            keys.append(m_keys.at(index.toInt()));
    }
    return keys;
}
