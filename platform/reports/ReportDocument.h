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

// One laid-out page, or, in continuous layout, one piece of the endless page.
//
// A text that shows the page count (PAGES) holds pageCountMark in its place
// until the count is known: the writers put it in with withPageCount().
struct KRDREPORTS_EXPORT ReportPage
{
    int number = 0; // 1-based
    QList<ReportOp> ops;
    // Continuous layout: nothing of the pieces that follow lies above this
    // height (mm), so a writer may finish everything above it.
    double flowEnd = 0;

    static const QString &pageCountMark();
    bool hasPageCountMark() const;
    // The page with the marks replaced by `count` ("..." while unknown, say).
    ReportPage withPageCount(const QString &count) const;
};

// What every page of a report shares: its paper, left margin and font, and
// the columns of its table, which a plain text gives places of their own.
struct KRDREPORTS_EXPORT ReportPageFormat
{
    struct Column
    {
        double left = 0; // millimetres from the paper's edge
        double width = 0;
        bool numeric = false; // shows numbers (a number format)
        int captionChars = 0; // characters of its caption
    };

    QSizeF paperSize; // millimetres
    double marginLeft = 0;
    QString fontFamily;
    QList<Column> columns;
};
