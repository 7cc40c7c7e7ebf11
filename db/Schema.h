#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The database schema as a list of versioned migrations, and the tables the
// programs know. Table and column names are upper case; PostgreSQL folds them
// to lower case, which Qt's record lookups by name do not mind.
//
// A migration, once released, never changes: a later change of the schema is
// a new migration appended at the end.
namespace Schema {

struct Migration
{
    int version; // 1, 2, ...; recorded in SCHEMAVERSAO.NRVERSAO
    QString description; // recorded in SCHEMAVERSAO.DSVERSAO
    QStringList statements; // portable SQL, run one by one in one transaction
    // Run instead of `statements` on SQLite when not empty: the same schema
    // in the form SQLite stores best.
    QStringList sqliteStatements = {};
};

// Every migration, in version order, starting at 1 with no gaps.
const std::vector<Migration> &migrations();
int latestVersion();

// The table that records applied migrations.
inline constexpr char versionTable[] = "SCHEMAVERSAO";

struct ReferenceTable
{
    QString name;
    QStringList key; // primary key columns, in key order
};

// Reference data (what the demo loader fills), in load order: every table
// comes after the tables its rows refer to.
const std::vector<ReferenceTable> &referenceTables();

// Every table that the migrations create, the version table included.
QStringList allTables();

} // namespace Schema
