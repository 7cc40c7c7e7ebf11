#include "services/vrx/GroupedNumber.h"
#include "services/vrx/PickerControls_p.h"

#include <QCoreApplication>
#include <QPushButton>

MarkButtons makeMarkButtons(QWidget *dialog)
{
    MarkButtons buttons { new QPushButton(
                              QCoreApplication::translate("Picker", "Marcar &todos"), dialog),
        new QPushButton(QCoreApplication::translate("Picker", "&Desmarcar todos"), dialog) };
    buttons.all->setObjectName(QStringLiteral("btnMarcarTodos"));
    buttons.none->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    for (QPushButton *button : { buttons.all, buttons.none })
        button->setAutoDefault(false);
    return buttons;
}

QString markedCountText(int marked, int shown, int total)
{
    return QCoreApplication::translate("Picker", "%1 marcados · %2 de %3 exibidos")
        .arg(GroupedNumber(marked), GroupedNumber(shown), GroupedNumber(total));
}
