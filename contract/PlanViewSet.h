#pragma once

#include "contract/PlanViews.h"

#include <QString>
#include <QStringList>
#include <optional>

// The views of a plan (PlanViews::all) that a request has the server write
// besides CONSPLANPROD and the product list. ProConsPlan writes CONSPLAN,
// the plan by branch and dish; ProConsPlanVisoes names those it wants in its
// sixteenth argument.
class PlanViewSet
{
public:
    static PlanViewSet all();
    static PlanViewSet ofProConsPlan();
    static PlanViewSet none() { return PlanViewSet(); }

    // Reads table names separated by PlanViews::separator; blanks around a
    // name are ignored, a name may come twice, and an empty text names none.
    // Returns nothing and sets *refusal, the text for the user, when a name
    // is no view.
    static std::optional<PlanViewSet> parse(const QString &text, QString *refusal);

    bool has(const PlanViews::View &view) const;
    // CONSPLANALFA brings CONSPLAN with it, and CONSPLANSERVALFA brings
    // CONSPLANSERV: their rows point at those tables' lines.
    void add(const PlanViews::View &view);
    bool isEmpty() const { return m_views == 0; }
    // The table names, in the order of PlanViews::all.
    QStringList names() const;

private:
    unsigned m_views = 0; // bit i: PlanViews::all[i]
};
