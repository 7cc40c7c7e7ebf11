/*
 * Holds the three fixed demo sizes and looks them up by exact, case-sensitive name, so "Small" or
 * an empty name gives nullopt; the values follow the struct's field order.
 */
#include "db/DemoScale.h"

DemoScale DemoScale::small()
{
    return { QStringLiteral("small"), 5, 2000, 500, 14 };
}

DemoScale DemoScale::medium()
{
    return { QStringLiteral("medium"), 50, 10000, 3000, 31 };
}

DemoScale DemoScale::large()
{
    return { QStringLiteral("large"), 300, 20000, 5000, 31 };
}

std::optional<DemoScale> DemoScale::byName(const QString &name)
{
    for (const DemoScale &scale : { small(), medium(), large() }) {
        if (scale.name == name)
            return scale;
    }
    return std::nullopt;
}

QStringList DemoScale::names()
{
    return { small().name, medium().name, large().name };
}
