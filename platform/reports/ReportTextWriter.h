#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

class QIODevice;
class ReportLayout;
class ReportRunControl;

// Plain text of a report in continuous layout, written as it is laid out:
// every distinct height of a page becomes one line, and each text starts at
// the column of its place, one character for every `cellWidth` millimetres,
// right or centre aligned texts ending or centred likewise. A text never
// overwrites the one before it on its line (it moves right instead), so
// nothing is cut. Horizontal lines become dashes on a line of their own;
// vertical lines are left out. Lines end with "\n" and carry no trailing
// blanks. UTF-8.
//
// Lines are written as soon as nothing laid out later can fall on them; only
// from the first text showing the page count (PAGES) on, the text is held
// until the count is known.
class KRDREPORTS_EXPORT ReportTextWriter
{
public:
    // Lays `layout` (continuous) out to its end into `out`. Steps the
    // "Gerando o arquivo" stage of `control` per piece. Throws ReportError
    // when `out` cannot be written, and what the layout throws.
    static void write(ReportLayout &layout, QIODevice &out, ReportRunControl *control = nullptr,
        double cellWidth = 2.0);
};
