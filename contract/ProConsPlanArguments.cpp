#include "contract/ProConsPlanArguments.h"

#include "platform/rpc/RpcError.h"

namespace {

enum Position {
    InitialDate,
    FinalDate,
    KindCode,
    Basis,
    Percentage,
    Rounding,
    Products,
    Operator,
    InitialText,
    FinalText,
    AllBranches,
    Group,
    Branches,
    AllServices,
    Services,
    Views
};

QDate dateOf(const rpc::Value &value)
{
    try {
        return value.toDate();
    } catch (const rpc::RpcError &) {
        return QDate();
    }
}

} // namespace

void ProConsPlanArguments::setPeriod(const QDate &initial, const QDate &final)
{
    initialDate = initial;
    finalDate = final;
    initialText = dateText(initial);
    finalText = dateText(final);
}

QString ProConsPlanArguments::dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QList<rpc::Value> ProConsPlanArguments::values(bool withViews) const
{
    QList<rpc::Value> result { rpc::Value::fromDate(initialDate), rpc::Value::fromDate(finalDate),
        kindCode, basis, percentage, rounding, products, operatorCode, initialText, finalText,
        allBranches, group, branches, allServices, services };
    if (withViews)
        result.append(views);
    return result;
}

ProConsPlanArguments ProConsPlanArguments::fromValues(const QList<rpc::Value> &values)
{
    Q_ASSERT(values.size() > Services);
    ProConsPlanArguments arguments;
    arguments.initialDate = dateOf(values.at(InitialDate));
    arguments.finalDate = dateOf(values.at(FinalDate));
    arguments.kindCode = values.at(KindCode).toString();
    arguments.basis = values.at(Basis).toString();
    arguments.percentage = values.at(Percentage).toInt();
    arguments.rounding = values.at(Rounding).toString();
    arguments.products = values.at(Products).toString();
    arguments.operatorCode = values.at(Operator).toString();
    arguments.initialText = values.at(InitialText).toString();
    arguments.finalText = values.at(FinalText).toString();
    arguments.allBranches = values.at(AllBranches).toBool();
    arguments.group = values.at(Group).toString();
    arguments.branches = values.at(Branches).toString();
    arguments.allServices = values.at(AllServices).toBool();
    arguments.services = values.at(Services).toString();
    if (values.size() > Views)
        arguments.views = values.at(Views).toString();
    return arguments;
}
