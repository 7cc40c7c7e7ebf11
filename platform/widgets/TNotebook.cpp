/*
 * Keeps the names in m_pages in the same order as the stack's widgets, so a name's position is its
 * page index. Adding, inserting or removing widgets through the inherited methods would break that
 * match.
 */
#include "platform/widgets/TNotebook.h"

TNotebook::TNotebook(QWidget *parent)
    : QStackedWidget(parent)
{ }

QWidget *TNotebook::AddPage(const QString &name)
{
    auto *page = new QWidget(this);
    m_pages.append(name);
    addWidget(page);
    return page;
}

QWidget *TNotebook::page(const QString &name) const
{
    // With duplicate names the first page added is found.
    const qsizetype index = m_pages.indexOf(name);
    return index < 0 ? nullptr : widget(int(index));
}

void TNotebook::SetPageIndex(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

QString TNotebook::ActivePage() const
{
    const int index = currentIndex();
    return index < 0 ? QString() : m_pages.value(index);
}

void TNotebook::SetActivePage(const QString &name)
{
    SetPageIndex(int(m_pages.indexOf(name)));
}
