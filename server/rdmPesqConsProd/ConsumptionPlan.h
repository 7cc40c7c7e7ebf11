#pragma once

#include "platform/rpc/CallCancellation.h"
#include "server/rdmPesqConsProd/PlanRequest.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Computes a consumption plan: its rows, one per branch, kind, dish and
// product, days and services summed: "C" portions on the menu times the
// recipe's quantity per portion; "P" planned diners times the per-capita
// quantity; "F" the fixed daily quantity times the days of the period.
// Per-capita and fixed rows carry a blank ('') dish. Every quantity is
// increased by the request's percentage, computed exactly and rounded half
// away from zero to 4 decimal places, and rounded up to a whole unit when
// asked. It writes into the work tables, in one transaction:
//   CONSPLANCAB  one row: plan number, operator, creation time (UTC), period,
//                kind code, product-list number and the other arguments as JSON
//                (with "visoes", the views written);
//   CONSPLANPROD the plan's rows summed over branches, by product, kind and
//                dish;
//   LISTAPRODCAB, LISTAPROD  the product list: the selected products that exist
//                ("T": every product of the last level of the product picture);
// and of the views of PlanViews::all only those the request asks for
// (PlanRequest::views), none of the work of the others being done:
//   CONSPLAN     the plan's rows, numbered by NRLINHA in the reports' code order;
//   CONSPLANALFA each CONSPLAN row's place in alphabetical order
//                (PlanNameOrder::order);
//   CONSPLANSERV the plan by service: one row per branch, service, kind and
//                product, dishes and days summed, adjusted as CONSPLAN's rows
//                (see PlanAggregator::serviceRows);
//   CONSPLANSERVALFA each CONSPLANSERV row's place in alphabetical order
//                (PlanNameOrder::serviceOrder).
// Branches are those the operator may use (FILIOPER): all of them, those of
// the group, or the listed ones, each of which must be allowed. Services are
// all those of the branches or the listed CDCHAVE keys among them.
//
// The inputs are read in one snapshot and summed in memory (PlanReader,
// PlanAggregator); the rows are then written in one short write transaction
// by the engine's bulk path, together with the plan and list numbers from
// the counters. When other writers keep the database locked past the busy
// timeout (SQLite), the plan is refused with busyRefusal() and nothing is
// written.
//
// A plan given a cancellation checks it between its steps and inside its long
// loops, and lets a cancel interrupt the statement that runs; a cancelled plan
// rolls back and writes nothing (Outcome::cancelled).
class ConsumptionPlan
{
public:
    struct Outcome
    {
        QString
            refusal; // the text for the user when the plan was refused; then nothing was written
        qint64 planNumber = 0;
        qint64 listNumber = 0;
        qint64 rows = 0; // the plan's rows (those of CONSPLAN, when it is written)
        bool cancelled = false; // then nothing was written either
    };

    struct Control
    {
        rpc::CallCancellation *cancellation = nullptr; // not owned; null: not cancellable
        // Waits this long after reading and again before committing (tests only).
        int testDelayMs = 0;
        // Stops at each stage until cancelled or let go (TestPlanPause; tests only).
        bool testPauses = false;
        // Called last in the write transaction with the plan and list
        // numbers; false cancels the plan (a cancel recorded elsewhere).
        std::function<bool(qint64 plan, qint64 list)> recordFinished;
    };

    // Throws DbError when the database fails; nothing of the plan stays then.
    static Outcome compute(QSqlDatabase db, const PlanRequest &request, const Control &control);
    static Outcome compute(QSqlDatabase db, const PlanRequest &request)
    {
        return compute(db, request, Control {});
    }

    // The refusal of a plan that could not get the database's write lock.
    static QString busyRefusal();

    // The branches of the request, or a refusal: a listed branch the operator
    // may not use, or a group that does not exist.
    static QStringList resolveBranches(
        QSqlDatabase db, const PlanRequest &request, QString *refusal);

    // The level of leaf products: the number of levels of the product picture
    // in PARAMGERAL, else the deepest level in PRODUTO.
    static int leafLevel(QSqlDatabase db);
};
