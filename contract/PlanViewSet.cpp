#include "contract/PlanViewSet.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int viewCount = int(std::size(PlanViews::all));

// The place of the view named `table` in PlanViews::all, or -1.
int indexOf(QStringView table)
{
    for (int i = 0; i < viewCount; ++i) {
        if (table == QLatin1String(PlanViews::all[i].table))
            return i;
    }
    return -1;
}

unsigned bitOf(const PlanViews::View &view)
{
    const int index = indexOf(QString::fromLatin1(view.table));
    return index < 0 ? 0 : 1u << index;
}

} // namespace

PlanViewSet PlanViewSet::all()
{
    PlanViewSet views;
    for (const PlanViews::View &view : PlanViews::all)
        views.add(view);
    return views;
}

PlanViewSet PlanViewSet::ofProConsPlan()
{
    PlanViewSet views;
    views.add(PlanViews::rows);
    return views;
}

std::optional<PlanViewSet> PlanViewSet::parse(const QString &text, QString *refusal)
{
    PlanViewSet views;
    for (const QString &part : text.split(QLatin1Char(PlanViews::separator))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const int index = indexOf(name);
        if (index < 0) {
            *refusal = QStringLiteral("Visão do plano de consumo desconhecida: \"%1\".")
                           .arg(name.left(20));
            return std::nullopt;
        }
        views.add(PlanViews::all[index]);
    }
    return views;
}

bool PlanViewSet::has(const PlanViews::View &view) const
{
    return (m_views & bitOf(view)) != 0;
}

void PlanViewSet::add(const PlanViews::View &view)
{
    m_views |= bitOf(view);
    if (std::strcmp(view.table, PlanViews::alphabetical.table) == 0)
        m_views |= bitOf(PlanViews::rows);
    if (std::strcmp(view.table, PlanViews::byServiceAlphabetical.table) == 0)
        m_views |= bitOf(PlanViews::byService);
}

QStringList PlanViewSet::names() const
{
    QStringList names;
    for (const PlanViews::View &view : PlanViews::all) {
        if (has(view))
            names << QString::fromLatin1(view.table);
    }
    return names;
}
