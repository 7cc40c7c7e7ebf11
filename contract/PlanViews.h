#pragma once

#include "platform/data/TParams.h"

#include <QStringList>

// The tables of a consumption plan that the server writes only for the
// reports that read them; CONSPLANPROD (the plan summed by product, read by
// its parameter productSummaryParameter) and the product list are in every
// plan. A report asks for a view by declaring its parameter: the form then
// requests the plan with that view (ProConsPlanVisoes) and fills the
// parameter with the plan's number. An alphabetical view is requested only
// when the report prints in alphabetical order (P_ORDENA "1"); otherwise its
// parameter gets noPlan, so that the report's join with it finds nothing.
// The client and the server read the same names from here.
namespace PlanViews {

struct View
{
    const char *table; // also the view's name on the wire
    const char *parameter; // the report parameter that asks for it
    bool alphabetical; // only for alphabetical order
};

// The plan's rows: branch, kind, dish and product, days and services summed.
inline constexpr View rows { "CONSPLAN", "P_NRCONSPLAN", false };
// Each row's place in the alphabetical order of CONSPLAN; it comes with
// CONSPLAN.
inline constexpr View alphabetical { "CONSPLANALFA", "P_NRCONSPLANALFA", true };
// The plan by service: branch, service, kind and product, dishes summed.
inline constexpr View byService { "CONSPLANSERV", "P_NRCONSPLANSERV", false };
// Each row's place in the alphabetical order of CONSPLANSERV; it comes with
// CONSPLANSERV.
inline constexpr View byServiceAlphabetical { "CONSPLANSERVALFA", "P_NRCONSPLANSERVALFA", true };

inline constexpr View all[] = { rows, alphabetical, byService, byServiceAlphabetical };

// The parameter of CONSPLANPROD, which every plan holds.
inline constexpr char productSummaryParameter[] = "P_NRCONSPLANPROD";

// Views are listed on the wire in one text, separated by this character.
inline constexpr char separator = ',';

// The value of the parameter of a view that was not requested.
inline constexpr char noPlan[] = "0";

// Every view's table name, in the order of all.
inline QStringList allTables()
{
    QStringList tables;
    for (const View &view : all)
        tables << QLatin1String(view.table);
    return tables;
}

// The views a report reads, by the parameters it declares (`declared`): each
// view whose parameter it declares, an alphabetical one only when it prints
// in alphabetical order. Table names, in the order of all.
inline QStringList viewsRead(const TParams &declared, bool alphabeticalOrder)
{
    QStringList views;
    for (const View &view : all) {
        if (declared.FindParam(QLatin1String(view.parameter))
            && (alphabeticalOrder || !view.alphabetical))
            views << QLatin1String(view.table);
    }
    return views;
}

// Gives the parameter of each view that `params` declares the plan's number
// when the plan holds that view (`views`, table names), else noPlan.
inline void setViewParameters(TParams &params, const QStringList &views, const QString &plan)
{
    for (const View &view : all) {
        if (TParam *param = params.FindParam(QLatin1String(view.parameter)))
            param->SetAsString(
                views.contains(QLatin1String(view.table)) ? plan : QLatin1String(noPlan));
    }
}

} // namespace PlanViews
