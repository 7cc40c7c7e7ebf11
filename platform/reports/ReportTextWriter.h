#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/ReportTextGrid.h"
#include "platform/reports/krdreports_export.h"

class QIODevice;
class ReportLayout;
class ReportPageStore;
class ReportRunControl;

// Plain text of a report: one endless page written as it is laid out
// (write), or its stored pages, each with its headings and footer and a form
// feed before the next (writePages). Every distinct height of a
// page becomes one line, and each text starts at the character column of
// its place (see ReportTextGrid: the table's columns have fixed places,
// numbers room for 15 digits), right or centre aligned texts ending or
// centred likewise; a left-aligned text of a table column too long for its
// box is cut there with an ellipsis ("…"). A text never overwrites the one before it on its
// line (it moves right instead). Horizontal lines become dashes on a line
// of their own; vertical lines are left out. Lines end with "\n" and carry
// no trailing blanks. UTF-8.
//
// write() sends lines out as soon as nothing laid out later can fall on
// them; only from the first text showing the page count (PAGES) on, the text
// is held until the count is known.
class KRDREPORTS_EXPORT ReportTextWriter
{
public:
    // Lays `layout` out to its end into `out` (continuous layout: one
    // endless page). Steps the "Gerando o arquivo" stage of `control` per
    // piece. Throws ReportError when `out` cannot be written, and what the
    // layout throws.
    static void write(ReportLayout &layout, QIODevice &out, ReportRunControl *control = nullptr,
        double cellWidth = ReportTextGrid::defaultCellWidth);

    // Stored pages (paged layout) with the page count put in, a form feed
    // between two pages. Throws as write() does.
    static void writePages(const ReportPageFormat &format, const ReportPageStore &pages,
        QIODevice &out, ReportRunControl *control = nullptr);
};
