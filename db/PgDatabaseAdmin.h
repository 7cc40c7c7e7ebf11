#pragma once

#include <QString>

// Creating and dropping whole PostgreSQL databases, for tests and benchmarks
// that need a database of their own on a shared server.
namespace PgDatabaseAdmin {

// Creates an empty database on the server of `serverUrl`
// (postgresql://USER@HOST:PORT/DB, any existing DB to connect to) under a new
// unique name that starts with `prefix` (lower-case letters, digits, '_').
// Returns the URL of the new database. Throws DbError.
QString createDatabase(const QString &serverUrl, const QString &prefix);

// Drops the database of `databaseUrl` (made by createDatabase), closing
// other sessions on it first. Throws DbError.
void dropDatabase(const QString &databaseUrl);

} // namespace PgDatabaseAdmin
