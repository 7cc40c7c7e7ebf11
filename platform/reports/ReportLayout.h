#pragma once

#include "platform/reports/ReportData.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QLocale>

class TParams;

// Lays out a report's bands over its data.
//
// On each page: the title band (first page only), the page header band, the
// column captions, then group headers, detail lines and group totals as the
// rows come, and the page footer band at the foot. After the last row come
// the report totals and the summary band. A group header never ends a page
// alone; a group with newPage starts on a fresh page.
//
// Names in texts resolve, in this order, to: PAGE, PAGES, DATE ("dd/MM/yyyy"),
// TIME ("HH:mm"), TITLE; a declared parameter's value; a field of the current
// row (a group header's first row, a group footer's last row); QUERY.FIELD of
// a further query's first row.
// Keeps references to its arguments: they must outlive it.
class KRDREPORTS_EXPORT ReportLayout
{
public:
    ReportLayout(const ReportDefinition &def, const ReportData &data, const TParams &params);

    void setNow(const QDateTime &now) { m_now = now; } // default: the time of construction
    void setLocale(const QLocale &locale) { m_locale = locale; } // default: pt_BR

    // Pages of the definition's paper. Throws ReportError when a column,
    // group or field item names a field the first query does not return.
    ReportDocument paginate() const;
    // The same content on one endless page without page footer (text output).
    ReportDocument continuous() const;

private:
    ReportDocument build(bool paged) const;

    const ReportDefinition &m_def;
    const ReportData &m_data;
    const TParams &m_params;
    QDateTime m_now;
    QLocale m_locale;
};
