#pragma once

#include "request/ConsumptionRequest.h"

#include <QString>
#include <functional>
#include <optional>

// The whole-request validation of the output commands: the checks in the
// screen's order, the first fault ending the command.
namespace RequestRules {

// The filter a fault is at: the form focuses its control, krd-report names
// its option.
enum class Field { None, Group, DateFrom, DateTo, Branches, Services, Products, DishFrom, DishTo };

struct Fault
{
    Field field = Field::None;
    QString key; // the catalog's key; empty for the date editor's own text
    QString text; // what the user reads
    // Whether the control takes the focus before the message (false: no
    // focus at all).
    bool focus = true;
};

// The checks that need the stored data: each raises with its own message
// (and focuses its own control) when the code is not blank and names
// nothing. `group` runs first and may bring the group code to its stored
// form, which is a change of the group (it resets the branch and service
// choices): it leaves `request` as the check left the filters. `dish` runs
// for DishFrom, then for DishTo, after the list checks.
struct Lookups
{
    std::function<void(ConsumptionRequest &request)> group;
    std::function<void(Field dish)> dish;
};

// The first fault of `request` in the screen's order, or nothing. The
// lookups run at their place in that order, only when every check before
// them passed.
std::optional<Fault> firstFault(ConsumptionRequest request, const Lookups &lookups);

// True when a dish code sorts after the other: byte by byte, letter case
// significant, a prefix first.
bool sortsAfter(const QString &left, const QString &right);

} // namespace RequestRules
