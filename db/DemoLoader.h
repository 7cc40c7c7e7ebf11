#pragma once

#include "db/BulkInserter.h"
#include "db/DemoScale.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <utility>
#include <vector>

// Fills the reference tables with demo data that a food-service planner
// recognises: branches, groups, operators, services, the product tree, dishes
// and recipes, menus, planned diners, per-capita and fixed consumption.
//
// The data depend only on the scale and the seed: the same pair gives the
// same rows on every machine and engine (DataChecksum proves it). Dates are
// fixed around baseDate(), never taken from the clock.
namespace DemoLoader {

struct Report
{
    std::vector<std::pair<QString, qint64>> rows; // rows written per table, in load order
    double seconds = 0; // wall time of the load, commit included
};

// Loads into a database whose schema is at the latest version and whose
// reference tables are empty; everything is written in one transaction, so a
// failure leaves the tables empty. On PostgreSQL `postgresMethod` chooses how
// rows are sent (MultiRow or ArrayUnnest) and the tables are analysed after
// the commit. Stored demo reports are installed at the end when the report
// module provides them. Throws DbError.
Report load(QSqlDatabase db, const DemoScale &scale, quint64 seed,
    BulkInserter::Method postgresMethod = BulkInserter::Method::ArrayUnnest);

// The first processing date: branch N (0-based) processes on
// baseDate() + N % 5 days.
QDate baseDate();

inline constexpr char productPicture[] = "99.99.999"; // levels end at 2, 4 and 7 digits
inline constexpr char dishPicture[] = "999.9999"; // category (3 digits), dish (7 digits)

// Demo operators: all branches, only the branches of the Regional Sudeste
// group, one branch (0001), and none. Their passwords are in db/README.md.
inline constexpr char operatorAll[] = "SUPERV";
inline constexpr char operatorRegional[] = "REGSE";
inline constexpr char operatorOneBranch[] = "NUTRI";
inline constexpr char operatorNoBranch[] = "NOVATO";

} // namespace DemoLoader
