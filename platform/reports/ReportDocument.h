#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// One thing to draw on a page: a text in a box or a line. Places are in
// millimetres from the paper's top-left corner; a line runs along its box
// (height 0: horizontal, width 0: vertical).
struct KRDREPORTS_EXPORT ReportOp
{
    enum class Kind { Text, Line };

    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    ReportAlign align = ReportAlign::Left;
    bool bold = false;
    double fontSize = 8; // points
};

struct KRDREPORTS_EXPORT ReportPage
{
    QList<ReportOp> ops;
};

// A laid-out report, ready for a painter or the text writer.
struct KRDREPORTS_EXPORT ReportDocument
{
    QSizeF paperSize; // millimetres
    double marginLeft = 0;
    QString fontFamily;
    QList<ReportPage> pages;
};
