#include "platform/reports/ReportTextGrid.h"

#include <algorithm>
#include <cmath>

ReportTextGrid::ReportTextGrid(const ReportPageFormat &format, double cellWidth)
    : m_marginLeft(format.marginLeft)
    , m_cellWidth(cellWidth)
{
    int first = 0;
    for (const ReportPageFormat::Column &column : format.columns) {
        const int own = int(std::lround(column.width / cellWidth));
        const int chars
            = std::max({ column.numeric ? numberChars : 2, column.captionChars + 1, own });
        // A column left of where the one before ended starts after it.
        first = std::max(first, int(std::lround((column.left - m_marginLeft) / cellWidth)));
        if (!m_places.isEmpty())
            first = std::max(first, m_places.last().first + m_places.last().chars);
        m_places.append({ column.left, column.width, first, chars });
        first += chars;
    }
}

int ReportTextGrid::charAt(double mm) const
{
    if (m_places.isEmpty() || mm < m_places.first().left)
        return std::max(0, int(std::lround((mm - m_marginLeft) / m_cellWidth)));
    for (const Place &place : m_places) {
        if (mm < place.left + place.width) {
            // Inside the column, from the nearer edge at one character per
            // cell; its right edge is one blank before the next column.
            const double fromLeft = mm - place.left;
            const double fromRight = place.left + place.width - mm;
            const int at = fromLeft <= fromRight
                ? place.first + int(std::lround(fromLeft / m_cellWidth))
                : place.first + place.chars - 1 - int(std::lround(fromRight / m_cellWidth));
            return std::clamp(at, place.first, place.first + place.chars - 1);
        }
    }
    const Place &last = m_places.last();
    return last.first + last.chars + int(std::lround((mm - last.left - last.width) / m_cellWidth));
}

int ReportTextGrid::tableChars() const
{
    return m_places.isEmpty() ? 0 : m_places.last().first + m_places.last().chars;
}

bool ReportTextGrid::inOneColumn(double left, double right) const
{
    for (const Place &place : m_places) {
        if (left >= place.left && right <= place.left + place.width)
            return true;
    }
    return false;
}
