#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QLocale>
#include <memory>

class ReportCursor;
class ReportRunControl;
class TParams;

// Lays out a report's bands over the rows of its cursor, a page at a time:
// it keeps only the page being filled, the group values of the row before
// and the running totals, so its memory does not grow with the rows.
//
// On each page: the title band (first page only), the filters band where
// its place says (first page, every page, or before the summary), the page
// header band, the column captions, then the headings of the groups that the
// page continues (those that repeat, marked "(continuação)"), group headers,
// detail lines and group totals as the rows come, and the page footer band at
// the foot. After the last row come the totals per value of the "totalsBy"
// fields, the report totals and the summary band. Totals come one line per
// value of their columns' "totalBy" fields, each block kept on one page. A
// group header that keeps with the next line never ends a page: it moves to
// the next with the headers under it and the first detail line; a group with
// newPage starts on a fresh page. The first page's title and filters count as
// content, so a heading that does not fit under them moves on too.
//
// Names in texts resolve, in this order, to: PAGE, PAGES, DATE ("dd/MM/yyyy"),
// TIME ("HH:mm"), TITLE; a declared parameter's value; a field of the current
// row (a group header's first row, a group footer's last row); QUERY.FIELD of
// a further query's first row. PAGES is not known until the last page: paged
// layout leaves ReportPage::pageCountMark() in its place (see ReportPage);
// continuous layout has one page and puts 1.
//
// Paged layout gives pages of the definition's paper. Continuous layout (the
// plain text) gives the same content as one endless page without page
// footer, handed out in pieces of about a page's worth of lines.
//
// Keeps references to its arguments: they must outlive it. nextPage() reads
// the cursor; nothing else may read it meanwhile.
class KRDREPORTS_EXPORT ReportLayout
{
public:
    enum class Mode { Paged, Continuous };

    // Throws ReportError when a column, group or field item names a field the
    // first query does not return.
    ReportLayout(const ReportDefinition &def, ReportCursor &rows, const TParams &params,
        Mode mode = Mode::Paged);
    ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    void setNow(const QDateTime &now); // default: the time of construction
    void setLocale(const QLocale &locale); // default: pt_BR
    // Steps of the "Montando as páginas" stage, one per page; may be null.
    void setRunControl(ReportRunControl *control);

    ReportPageFormat format() const;

    // Lays out the next page into `page`; false (and `page` untouched) when
    // the report has ended. Throws ReportError when the cursor fails and
    // ReportCancelled when the run is cancelled.
    bool nextPage(ReportPage &page);
    bool atEnd() const;
    int pagesLaidOut() const;

private:
    class Builder;
    std::unique_ptr<Builder> m_builder;
};
