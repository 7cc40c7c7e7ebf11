#pragma once

#include <QSqlDatabase>

// Stores the demo report definitions of db/reports/ in RELATORIO: every file
// reports/CODE/NAME.json becomes a report of code CODE named after the
// definition's "title". A report already stored under its code and name is
// left as it is, so running it again adds nothing. Runs in one write
// transaction; throws DbError when a definition is malformed or a statement
// fails (nothing is stored then).
void installDemoReports(QSqlDatabase db);
