#pragma once

#include "contract/ProConsPlanArguments.h"
#include "request/ConsumptionRequest.h"

// The arguments of the plan request for a consumption request.
namespace PlanArguments {

// Cardápio, Fixo, Per Capita, in that order (not the order of the boxes on
// screen), each its letter when ticked, else "X".
QString kindCode(const ConsumptionRequest &request);

// The fifteen values of ProConsPlan: all products "T"; all branches only
// outside a single-branch host, where "Todas" is the session's branch as a
// list; the group untrimmed; the selections as the pickers left them.
ProConsPlanArguments of(const ConsumptionRequest &request, const RequestContext &context);

} // namespace PlanArguments
