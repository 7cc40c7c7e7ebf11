#pragma once

#include <QString>

class QPushButton;
class QWidget;

// What the list and tree pickers share below their rows.
struct MarkButtons
{
    QPushButton *all; // "Marcar todos" (btnMarcarTodos)
    QPushButton *none; // "Desmarcar todos" (btnDesmarcarTodos)
};

// The two buttons, neither of them the default one.
MarkButtons makeMarkButtons(QWidget *dialog);

// "3 marcados · 120 de 20 000 exibidos"
QString markedCountText(int marked, int shown, int total);
