#pragma once

#include <QSqlDatabase>

// Number counters kept in table CONTADOR (NMCONTADOR, NRULTIMO). The schema
// creates both rows below with NRULTIMO = 0.
namespace Counters {

inline constexpr char consPlan[] = "NRCONSPLAN"; // plan numbers (CONSPLANCAB, CONSPLAN)
inline constexpr char listaProd[] = "NRLISTAPROD"; // product-list numbers (LISTAPRODCAB, LISTAPROD)

// Increments counter `name` and returns its new value. Run it inside the
// caller's write transaction so that the number and the rows that use it
// commit together; the row lock taken by the UPDATE keeps numbers unique
// across connections and servers. Throws DbError when the counter is missing
// or the statement fails.
qint64 takeNext(QSqlDatabase db, const char *name);

} // namespace Counters
