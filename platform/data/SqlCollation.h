#pragma once

#include "platform/data/krddata_export.h"

#include <QSqlDatabase>
#include <QString>

// The order that people expect of names: Brazilian Portuguese as a dictionary
// has it (accents and letter case matter only between otherwise equal
// words). Queries ask for it by name on both engines:
//
//     ORDER BY P.NMPRODUTO COLLATE "pt-BR-x-icu"
//
// PostgreSQL (built with ICU) has that collation of its own. On SQLite the
// same ICU rules are registered under the same name on each connection, so
// that one query text sorts alike on both engines.
namespace SqlCollation {

inline constexpr char name[] = "pt-BR-x-icu";

// Makes the collation known to a SQLite connection, also while statements of
// it run (it is made when a statement first needs it; again on the same
// connection is harmless); does nothing on other engines. Throws
// std::runtime_error when ICU or SQLite refuse it.
KRDDATA_EXPORT void install(const QSqlDatabase &db);

// The same comparison for text held in memory (negative, zero, positive).
KRDDATA_EXPORT int compare(const QString &left, const QString &right);

} // namespace SqlCollation
