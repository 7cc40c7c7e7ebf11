#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <QStackedWidget>
#include <QStringList>

// A stack of named pages of which one is shown. Pages are added by name and
// owned by the notebook.
class KRDWIDGETS_EXPORT TNotebook : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TNotebook(QWidget *parent = nullptr);

    // Adds an empty page and returns it; the first page added is shown.
    QWidget *AddPage(const QString &name);
    QStringList Pages() const { return m_pages; }
    QWidget *page(const QString &name) const; // nullptr when there is none

    int PageIndex() const { return currentIndex(); }
    void SetPageIndex(int index);
    QString ActivePage() const; // empty when there are no pages
    void SetActivePage(const QString &name); // an unknown name changes nothing

private:
    QStringList m_pages;
};
