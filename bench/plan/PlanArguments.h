#pragma once

#include "contract/PlanViews.h"
#include "platform/data/TParams.h"
#include "platform/rpc/RpcClient.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The fifteen values of a ProConsPlan over every branch, service, product and
// kind from `first` to `last`, as the screen sends them for "all" everywhere.
inline QList<rpc::Argument> allOfPeriodPlanArguments(
    const QDate &first, const QDate &last, const QString &operatorCode)
{
    using rpc::Value;
    return {
        { Value::fromDate(first), false },
        { Value::fromDate(last), false },
        { Value(QStringLiteral("CFP")), false },
        { Value(QStringLiteral("P")), false },
        { Value(qint32(0)), false },
        { Value(QStringLiteral("N")), false },
        { Value(QStringLiteral("T")), true },
        { Value(operatorCode), false },
        { Value(first.toString(QStringLiteral("yyyyMMdd"))), false },
        { Value(last.toString(QStringLiteral("yyyyMMdd"))), false },
        { Value(true), false },
        { Value(QString()), false },
        { Value(QString()), true },
        { Value(true), false },
        { Value(QString()), true },
    };
}

// The sixteen values of a ProConsPlanVisoes: the plan above with only `views`
// (table names of PlanViews::all) besides CONSPLANPROD and the product list.
inline QList<rpc::Argument> allOfPeriodPlanArguments(
    const QDate &first, const QDate &last, const QString &operatorCode, const QStringList &views)
{
    QList<rpc::Argument> args = allOfPeriodPlanArguments(first, last, operatorCode);
    args.append({ rpc::Value(views.join(QLatin1Char(PlanViews::separator))), false });
    return args;
}

// Every view of a plan.
inline QStringList everyPlanView()
{
    QStringList views;
    for (const PlanViews::View &view : PlanViews::all)
        views << QString::fromLatin1(view.table);
    return views;
}

// The values a stored report of the screen needs besides its defaults: the
// plan and product list it reads, and the period; the parameter of each view
// the report declares gets the plan's number when the plan has that view
// (`views`), else PlanViews::noPlan.
inline void setPlanReportParams(TParams &params, qint64 plan, qint64 list, const QDate &first,
    const QDate &last, const QStringList &views = everyPlanView())
{
    if (TParam *summary = params.FindParam(QLatin1String(PlanViews::productSummaryParameter)))
        summary->SetAsString(QString::number(plan));
    params.ParamByName(QStringLiteral("P_NRLISTAPROD")).SetAsString(QString::number(list));
    params.ParamByName(QStringLiteral("P_DTINICIAL"))
        .SetAsString(first.toString(QStringLiteral("dd/MM/yyyy")));
    params.ParamByName(QStringLiteral("P_DTFINAL"))
        .SetAsString(last.toString(QStringLiteral("dd/MM/yyyy")));
    PlanViews::setViewParameters(params, views, QString::number(plan));
}
