#pragma once

#include "contract/PlanViewSet.h"
#include "contract/SelectionString.h"
#include "platform/rpc/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The fifteen arguments of ProConsPlan, or the sixteen of ProConsPlanVisoes,
// read and checked. In order:
//   1, 2   date  initial and final date of the period (the time of day is
//               ignored);
//   3      bstr  consumption kinds: three characters, "C" or "X" (menu),
//               "F" or "X" (fixed daily), "P" or "X" (per capita);
//   4      bstr  calculation basis: "P", the planned quantities (menu
//               portions and planned diners); the only basis there is;
//   5      i4    percentage increase applied to every quantity, 0 to 1000;
//   6      bstr  rounding: "N" keeps the quantities as computed (4 decimal
//               places), "S" rounds each plan row up to a whole number of
//               the product's unit;
//   7      bstr  products: "T" for every leaf product, or a list of CDPRODUTO;
//   8      bstr  operator code: must be the operator of the caller's session;
//   9, 10  bstr  the dates 1 and 2 as "yyyymmdd": they must name the same days;
//   11     bool  all the operator's branches (or all of group 12 when given);
//   12     bstr  group of branches, may be blank;
//   13     bstr  branches when 11 is false: a list of CDFILIAL ("T" also
//               means all the operator's branches);
//   14     bool  all the services of those branches;
//   15     bstr  services when 14 is false: a list of CDCHAVE ("T" also
//               means all);
//   16     bstr  ProConsPlanVisoes only: the views to write besides
//               CONSPLANPROD and the product list (PlanViewSet::parse);
//               ProConsPlan writes CONSPLAN, the plan by branch and dish.
// The period runs from the initial to the final date, both included, at most
// the server's limit of days (--max-period-days, defaultMaxPeriodDays).
struct PlanRequest
{
    QDate initialDate;
    QDate finalDate;
    bool menu = false; // "C"
    bool fixed = false; // "F"
    bool perCapita = false; // "P"
    int percentage = 0;
    bool roundUp = false;
    SelectionString products;
    QString operatorCode;
    bool allBranches = false;
    QString group; // trimmed
    SelectionString branches;
    bool allServices = false;
    SelectionString services;
    PlanViewSet views = PlanViewSet::ofProConsPlan();

    static constexpr int argumentCount = 15;
    static constexpr int defaultMaxPeriodDays = 366;
    static constexpr int maxPercentage = 1000;

    int days() const { return int(initialDate.daysTo(finalDate)) + 1; }
    QString kindCode() const; // "CFP", "XXP", ...

    // Reads the arguments (types already checked by the dispatcher) and
    // checks them against the session's operator. Returns nothing and sets
    // *refusal to the text for the user when the request cannot be planned.
    static std::optional<PlanRequest> fromArguments(const QList<rpc::Value> &args,
        const QString &sessionOperator, int maxPeriodDays, QString *refusal);
};
