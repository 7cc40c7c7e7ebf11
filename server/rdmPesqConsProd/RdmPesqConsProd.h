#pragma once

#include "platform/rpc/Dispatcher.h"
#include "server/ServerModule.h"
#include "server/rdmPesqConsProd/PlanRequest.h"
#include "server/rdmPesqConsProd/SharedPlanRequests.h"

#include <memory>

// Registers the remote data module "KRD06300.rdmPesqConsProd" of the
// consumption report screen with its methods. Every method that is given an
// operator code answers "Operador não corresponde à sessão." unless it is the
// operator of the caller's session; branches are always limited to that
// operator's (FILIOPER). A database failure is logged and answered as an
// application error, never as a success.
//
//   GetGrupFili()                               server result: packet of the groups
//   GetFiliGrup(group, branch, all, operator)   server result: packet of the group's
//        branches; the screen sends "" and "T": with "T" every branch of the
//        group, otherwise only `branch` among them
//   GetServico(byref branches, operator)        server result: packet of the services
//        of the selected branches ("T" all, "_k_..._" a list, "" none)
//   ProConsPlan(15 arguments, see PlanRequest)  ["_" + plan number, list number],
//        or [refusal text, ""]; a plan cancelled through Server.Cancel writes
//        nothing (or removes what it wrote) and answers [PlanTexts::cancelled(), ""];
//        one cancelled after it answered is removed then. With `shared`, a
//        request sent again with the same request id answers the plan of the
//        first, and a cancel received by any server of the database reaches
//        the plan (see SharedPlanRequests). The plan has CONSPLAN (the plan
//        by branch and dish), CONSPLANPROD and the product list, nothing more
//   ProConsPlanVisoes(16 arguments)             as ProConsPlan, the plan with only
//        the views named in the 16th (PlanViewSet::parse); an unknown name
//        is refused like the other arguments
//   DelConsPlan(byref plan)                     "" (also for a blank text, one that
//        names no plan of the operator's, and a second deletion), or an error text
//   DelLista(byref list)                        server result with a null payload; a
//        blank number deletes nothing, a text that is no number is an error
//   GetLimPeriodo()                             server result: [i4 the most days a
//        plan's period may have, bstr the text that refuses a longer one]
struct ModuleSettings
{
    // ProConsPlan refuses a period of more than this many days.
    int maxPeriodDays = PlanRequest::defaultMaxPeriodDays;
    // Slows every plan down (ConsumptionPlan::Control; tests only).
    int testPlanDelayMs = 0;
    // Stops every plan at its stages (TestPlanPause; tests only).
    bool testPlanPauses = false;
    // The plan requests of the database; none: known to this process only.
    std::shared_ptr<SharedPlanRequests> shared;
    // Our methods beside the six (ProConsPlanVisoes, GetLimPeriodo); without
    // them the module is what a server of the six methods alone offers.
    bool extension = true;
};
void registerPesqConsProd(rpc::Dispatcher &dispatcher, const ModuleSettings &settings = {});

namespace rdmPesqConsProd {

// The module as krd-server hosts it (named in server/CMakeLists.txt): the
// methods above and the purge of abandoned plans and product lists
// (purgeAbandonedPlans).
ServerModule serverModule();
// The same with the six methods only, as a server without our extension
// offers it (krd-test-server --base-methods-only).
ServerModule baseServerModule();

} // namespace rdmPesqConsProd
