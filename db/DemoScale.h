#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The size of a demo data set.
struct DemoScale
{
    QString name;
    int branches = 0; // FILIAL rows
    int products = 0; // PRODUTO rows, tree nodes of every level included
    int dishes = 0; // PRATO rows
    int days = 0; // days of menu and planned diners per branch

    static DemoScale small(); //   5 branches,  2 000 products,   500 dishes, 14 days
    static DemoScale medium(); //  50 branches, 10 000 products, 3 000 dishes, 31 days
    static DemoScale large(); // 300 branches, 20 000 products, 5 000 dishes, 31 days
    static std::optional<DemoScale> byName(const QString &name);
    static QStringList names();
};
