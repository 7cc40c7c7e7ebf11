#pragma once

#include <QSqlDatabase>

// Creates and upgrades the schema of Schema::migrations() on an open SQLite
// or PostgreSQL connection. Each migration runs in its own transaction
// together with its row in SCHEMAVERSAO, so a failure leaves the database at
// the last complete version. All functions throw DbError with a clear message.
namespace Migrations {

// The version recorded in SCHEMAVERSAO; 0 when the database has no schema.
int currentVersion(QSqlDatabase db);

// Creates the whole schema on a database that has none. Refuses (throws,
// touching nothing) when the version table or any of our tables exists:
// init never overwrites or wipes a database.
void init(QSqlDatabase db);

// Applies every migration above the current version, up to `targetVersion`
// (default: the latest). Returns how many were applied; 0 when the database
// is already there. Refuses a database newer than this program knows.
int migrate(QSqlDatabase db, int targetVersion = -1);

} // namespace Migrations
