/*
 * Finds a field by scanning in order, ignoring case; the first match wins.
 */
#include "platform/reports/ReportData.h"

int ReportData::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
