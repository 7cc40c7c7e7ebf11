#include "platform/widgets/TRadioGroup.h"

#include "platform/widgets/RadioTabStop.h"
#include "platform/widgets/WidgetGuard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(0);
    connect(m_group, &QButtonGroup::idToggled, this, &TRadioGroup::toggledByUser);
}

void TRadioGroup::SetItems(const QStringList &items)
{
    m_changingFromCode = true;
    const QList<QAbstractButton *> old = m_group->buttons();
    for (QAbstractButton *button : old) {
        m_group->removeButton(button);
        delete button;
    }
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setAutoExclusive(false);
        m_group->addButton(button, i);
        layout()->addWidget(button);
    }
    QList<QRadioButton *> buttons;
    for (QAbstractButton *button : m_group->buttons())
        buttons.append(qobject_cast<QRadioButton *>(button));
    makeRadioTabStop(buttons);
    m_changingFromCode = false;
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // With three items, 5 becomes -1; if none was checked, the comparison below then returns
    // without running OnClick.
    if (index < 0 || index >= m_items.size())
        index = -1;
    if (index == ItemIndex())
        return;
    m_changingFromCode = true;
    checkOnly(index);
    m_changingFromCode = false;
    // Runs after the flag is cleared, so an exception from the handler can't leave user clicks
    // ignored.
    if (OnClick)
        OnClick(this);
}

QRadioButton *TRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

// An exclusive group cannot uncheck its last button; it is made
// non-exclusive for the moment of the change.
void TRadioGroup::checkOnly(int index)
{
    m_group->setExclusive(false);
    // Ids start at 0, so -1 matches none and unchecks all.
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(m_group->id(b) == index);
    m_group->setExclusive(true);
}

void TRadioGroup::toggledByUser(int, bool checked)
{
    // Moving to another item toggles the old one off and the new one on; only the second counts.
    if (m_changingFromCode || !checked)
        return;
    krdwidgets::guard([this] {
        if (OnClick)
            OnClick(this);
    });
}
