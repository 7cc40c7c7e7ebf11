#pragma once

#include <QSqlDatabase>

// What installDemoReports() changed.
struct DemoReportsInstalled
{
    int added = 0; // reports that were not stored under their code and name
    int updated = 0; // stored as shipped before, now as shipped today
};

// Stores the report definitions shipped in db/reports/ in RELATORIO: every
// file reports/CODE/NAME.json is a report of code CODE named after the
// definition's "title". A report missing under its code and name is added.
// A stored one whose latest version is exactly a definition shipped before
// (its SHA-256 is listed in reports/shipped-versions.txt) gets today's
// definition as a new version; one that differs from every shipped version
// was edited in the designer and is left as it is. Running it again changes
// nothing. Runs in one write transaction; throws DbError when a definition
// is malformed or a statement fails (nothing is stored then).
DemoReportsInstalled installDemoReports(QSqlDatabase db);

// The same as installDemoReports() for the reports that are stored, adding
// none: what an upgrade of a database does (krd-db migrate).
DemoReportsInstalled updateShippedReports(QSqlDatabase db);
