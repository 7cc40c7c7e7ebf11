#include "platform/widgets/RadioTabStop.h"

#include <QRadioButton>
#include <algorithm>

namespace {

void updateTabStops(const QList<QRadioButton *> &buttons)
{
    const bool anyChecked = std::any_of(buttons.cbegin(), buttons.cend(),
        [](const QRadioButton *button) { return button->isChecked(); });
    for (QRadioButton *button : buttons) {
        const bool stop = !anyChecked || button->isChecked();
        button->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

} // namespace

void makeRadioTabStop(const QList<QRadioButton *> &buttons)
{
    for (QRadioButton *button : buttons)
        QObject::connect(
            button, &QAbstractButton::toggled, button, [buttons] { updateTabStops(buttons); });
    updateTabStops(buttons);
}
