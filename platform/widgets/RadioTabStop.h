#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <QList>

class QRadioButton;

// Makes a set of mutually exclusive radio buttons one tab stop, as a standard
// radio group: Tab and Shift+Tab enter it on its checked button (on any of
// them while none is checked), the arrow keys move between them. The other
// buttons keep the focus a click gives them. Follows the checked button from
// then on, whoever checks it.
KRDWIDGETS_EXPORT void makeRadioTabStop(const QList<QRadioButton *> &buttons);
