#include "request/PlanArguments.h"

#include "contract/SelectionString.h"

QString PlanArguments::kindCode(const ConsumptionRequest &request)
{
    QString code;
    code += request.menu ? u'C' : u'X';
    code += request.fixed ? u'F' : u'X';
    code += request.perCapita ? u'P' : u'X';
    return code;
}

ProConsPlanArguments PlanArguments::of(
    const ConsumptionRequest &request, const RequestContext &context)
{
    ProConsPlanArguments arguments;
    arguments.setPeriod(request.dateFrom, request.dateTo);
    arguments.kindCode = kindCode(request);
    arguments.products
        = request.products.all ? SelectionString::all().text() : request.products.selection;
    arguments.operatorCode = context.operatorCode;
    arguments.allBranches = request.branches.all && !context.singleBranch;
    arguments.group = request.groupCode;
    arguments.branches = context.singleBranch && request.branches.all
        ? SelectionString::listOf({ context.sessionBranch }).text()
        : request.branches.selection;
    arguments.allServices = request.services.all;
    arguments.services = request.services.selection;
    return arguments;
}
