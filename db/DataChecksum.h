#pragma once

#include <QSqlDatabase>
#include <QString>

// A SHA-256 (hex) over every row of the reference tables of
// Schema::referenceTables(), table by table in that order, rows in byte order
// of their canonical text (key columns first). Values are written in one
// canonical form whatever the engine (dates ISO, numbers in shortest form), so
// the same data gives the same checksum on SQLite and on PostgreSQL. Work
// tables, sessions and stored reports are left out. Throws DbError.
namespace DataChecksum {

QString compute(QSqlDatabase db);

} // namespace DataChecksum
