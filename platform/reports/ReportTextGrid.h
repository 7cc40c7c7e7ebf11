#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QList>

// The character columns of a report's plain text. Each column of the table
// gets a fixed place of its own: its width at one character per
// `cellWidth` millimetres, at least its caption's, and for a column of
// numbers at least numberChars, so a quantity of 15 digits with its
// separators and sign fits; the last character of each column stays blank, between it and the
// next. Places on the paper map into the column they fall in; beyond the
// table's right edge, one character per `cellWidth` millimetres.
class KRDREPORTS_EXPORT ReportTextGrid
{
public:
    static constexpr double defaultCellWidth = 2.0;
    static constexpr int numberChars = 21; // "-999.999.999.999,999" and a blank

    explicit ReportTextGrid(const ReportPageFormat &format, double cellWidth = defaultCellWidth);

    // The character column of a place `mm` millimetres from the paper's edge.
    int charAt(double mm) const;
    // The characters of the table, its columns side by side.
    int tableChars() const;
    // Whether a box from `left` to `right` mm lies inside one column of the table.
    bool inOneColumn(double left, double right) const;

private:
    struct Place
    {
        double left;
        double width;
        int first; // character
        int chars;
    };

    double m_marginLeft;
    double m_cellWidth;
    QList<Place> m_places;
};
