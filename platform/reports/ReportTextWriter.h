#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QString>

// Plain text of a laid-out report (use ReportLayout::continuous()): every
// distinct height of the page becomes one line, and each text starts at the
// column of its place, one character for every `cellWidth` millimetres, right
// or centre aligned texts ending or centred likewise. A text never overwrites
// the one before it on its line (it moves right instead), so nothing is cut.
// Horizontal lines become dashes on a line of their own; vertical lines are
// left out. Lines end with
// "\n" and carry no trailing blanks.
class KRDREPORTS_EXPORT ReportTextWriter
{
public:
    static QString write(const ReportDocument &doc, double cellWidth = 2.0);
};
