#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <QGroupBox>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QRadioButton;

// A captioned box of radio items in one column; ItemIndex is the checked
// item, -1 for none. The items take the box's font. The items are one tab
// stop, entered on the checked item (RadioTabStop).
//
// OnClick runs when the checked item changes, by the user (inside the handler
// guard) or through SetItemIndex (called directly, so an exception reaches the
// caller); choosing the item that is already checked runs nothing.
class KRDWIDGETS_EXPORT TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    // Replaces the items; none is checked afterwards.
    void SetItems(const QStringList &items);

    int ItemIndex() const;
    // -1, or an index out of range, checks none.
    void SetItemIndex(int index);

    QRadioButton *button(int index) const; // nullptr out of range

    std::function<void(QObject *sender)> OnClick;

private:
    void checkOnly(int index);
    void toggledByUser(int id, bool checked);

    QStringList m_items;
    QButtonGroup *m_group;
    bool m_changingFromCode = false;
};
