#pragma once

#include "platform/rpc/Value.h"

#include <QDate>
#include <QList>
#include <QString>

// The arguments of ProConsPlan (and ProConsPlanVisoes) by name: the client
// fills them and sends values(); the server reads them back with
// fromValues() and checks them (PlanRequest). The dates travel twice, as
// dates and as "yyyymmdd" texts; setPeriod() writes both.
struct ProConsPlanArguments
{
    QDate initialDate;
    QDate finalDate;
    QString kindCode; // Cardápio, Fixo, Per Capita: "C"/"X", "F"/"X", "P"/"X"
    QString basis = QStringLiteral("P");
    qint32 percentage = 0;
    QString rounding = QStringLiteral("N");
    QString products; // selection string
    QString operatorCode;
    QString initialText; // yyyymmdd
    QString finalText;
    bool allBranches = false;
    QString group; // untrimmed, blank for none
    QString branches; // selection string
    bool allServices = false;
    QString services; // selection string
    QString views; // ProConsPlanVisoes only: table names separated by PlanViews::separator

    void setPeriod(const QDate &initial, const QDate &final);
    static QString dateText(const QDate &date); // "yyyymmdd"

    // In the contract's order: fifteen values, sixteen with `withViews`.
    QList<rpc::Value> values(bool withViews) const;
    // From values whose types the dispatcher checked (fifteen or sixteen); a
    // date that cannot be read is left invalid.
    static ProConsPlanArguments fromValues(const QList<rpc::Value> &values);
};
