#pragma once

#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/krdreports_export.h"

#include <QTreeWidget>

// The designer's structure tree: the page's strips in print order, each
// with its items or columns. Selecting here selects on the page and the
// other way round.
class KRDREPORTS_EXPORT ReportDesignerStructure : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ReportDesignerStructure(QWidget *parent = nullptr);

    // Lists what `page` shows and selects what is selected there.
    void showPage(const ReportDesignerPage &page);
    void selectKeys(const QList<ReportDesignerPage::Key> &keys);

signals:
    void keysSelected(const QList<ReportDesignerPage::Key> &keys);

private:
    void addNode(QTreeWidgetItem *parent, const QString &text, const ReportDesignerPage::Key &key);
    QList<ReportDesignerPage::Key> selectedKeys() const;

    QList<ReportDesignerPage::Key> m_keys; // by the index kept in each node
    bool m_filling = false;
};
