#pragma once

#include <QList>
#include <QString>

// The screens the host offers in its "Módulos" menu: the ones it knows by
// name, whether installed or not, and any other package found in the modules
// folder (PKG_<CODE>.so), listed by its code and the title in the file
// PKG_<CODE>.title beside it, if any. Both come from the screens'
// krd_add_screen() calls (cmake/KrdHelpers.cmake).
class ScreenCatalog
{
public:
    struct Entry
    {
        QString code; // "KRD06300"
        QString title; // "Pesquisa de Consumo de Produtos"; empty for a package only found
        QString package; // "PKG_KRD06300"

        QString menuText() const; // "KRD06300 - Pesquisa de Consumo de Produtos"
    };

    // The installed screens of the build (generated: ScreenMenu.cpp).
    static QList<Entry> knownScreens();
    // The known screens and the packages found in `modulesDir`, by code.
    static QList<Entry> entries(const QString &modulesDir);

private:
    // The first line of PKG_<CODE>.title in `modulesDir`; empty without one.
    static QString titleBeside(const QString &modulesDir, const QString &package);
};
