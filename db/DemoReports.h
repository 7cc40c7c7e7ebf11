#pragma once

#include <QSqlDatabase>
#include <QStringList>

// What installDemoReports() changed, each report as: CODE "NAME".
struct DemoReportsInstalled
{
    QStringList added; // not stored under their code and name before
    QStringList updated; // stored as shipped before, now as shipped today
};

// Stores the report definitions shipped in db/reports/ in RELATORIO: every
// file reports/CODE/NAME.json is a report of code CODE named after the
// definition's "title". A report missing under its code and name is added,
// on a new database as on an upgraded one made before the report shipped or
// one whose report was deleted (the store leaves no trace of a deletion, so
// nothing tells a user's removal from a lack). A stored one whose latest
// version is exactly a definition shipped before (its SHA-256 is listed in
// reports/shipped-versions.txt) gets today's definition as a new version;
// one that differs from every shipped version was edited in the designer and
// is left as it is. Running it again changes nothing. Runs in one write
// transaction; throws DbError when a definition is malformed or a statement
// fails (nothing is stored then).
DemoReportsInstalled installDemoReports(QSqlDatabase db);
