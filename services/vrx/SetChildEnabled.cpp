/*
 * Sets the enabled flag on each descendant itself, because findChildren() searches recursively by
 * default.
 */
#include "services/vrx/SetChildEnabled.h"

#include <QWidget>

void SetChildEnabled(QWidget *container, bool enabled)
{
    if (!container)
        return;
    const QList<QWidget *> children = container->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setEnabled(enabled);
}
