#pragma once

#include "platform/data/TParams.h"
#include "platform/rpc/RpcClient.h"

#include <QDate>
#include <QList>
#include <QString>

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

// The values a stored report of the screen needs besides its defaults: the
// plan and product list it reads, and the period.
inline void setPlanReportParams(
    TParams &params, qint64 plan, qint64 list, const QDate &first, const QDate &last)
{
    params.ParamByName(QStringLiteral("P_NRCONSPLAN")).SetAsString(QString::number(plan));
    params.ParamByName(QStringLiteral("P_NRLISTAPROD")).SetAsString(QString::number(list));
    params.ParamByName(QStringLiteral("P_DTINICIAL"))
        .SetAsString(first.toString(QStringLiteral("dd/MM/yyyy")));
    params.ParamByName(QStringLiteral("P_DTFINAL"))
        .SetAsString(last.toString(QStringLiteral("dd/MM/yyyy")));
}
