#pragma once

#include "contract/SelectionString.h"
#include "platform/data/DataPacket.h"

#include <QSqlDatabase>
#include <QString>

// The reference lists that the screen loads into its client datasets, as
// data packets of string columns of fixed widths. Every branch list is
// limited to the branches the operator may use (FILIOPER). IDMARCADO is "N"
// on every row: nothing starts marked. All functions throw DbError when the
// database fails.
namespace LookupPackets {

// CDGRUPFILI (10), NMGRUPFILI (40): every group of branches, by code.
DataPacket groups(QSqlDatabase db);

// IDMARCADO (1), CDFILIAL (4), NMFILIAL (30), IDCNTRRESC (1): the operator's
// branches in group `group`, by branch code; with `all` false only branch
// `branch` among them.
DataPacket groupBranches(QSqlDatabase db, const QString &operatorCode, const QString &group,
    const QString &branch, bool all);

// IDMARCADO (1), CDCHAVE (9), CDFILIAL (4), NOMEFILIAL (30), CDSERVFILI (5),
// NMSERVICO (40): the services of the selected branches that the operator may
// use (all of the operator's for "T", none for an empty selection), by branch
// and service code. CDCHAVE is the branch code followed by the service code.
DataPacket services(QSqlDatabase db, const QString &operatorCode, const SelectionString &branches);

} // namespace LookupPackets
