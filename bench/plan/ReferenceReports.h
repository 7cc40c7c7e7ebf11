#pragma once

#include <QString>

// The main queries of the stored KRD063 reports as a straightforward
// implementation runs them over a plan kept at daily detail (BENCHDIARIO):
// the plan's rows summed from the daily rows inside the query, the product
// group found by a prefix join, the rows sorted by the report's keys. The
// reference against which the benchmark sets the stored reports' first page.
namespace ReferenceReports {

// The query for the report titled `title`; empty for a report it does not know.
QString dailyDetailQuery(const QString &title);

} // namespace ReferenceReports
