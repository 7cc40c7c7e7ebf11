#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QString>

class ReportCursor;

// A field that a report writes to spreadsheet files.
struct KRDREPORTS_EXPORT ReportExportColumn
{
    int field; // in the cursor's rows
    QString caption;
    const ReportColumn *column; // null for the field of a group
};

// What a report exports, in order: its export columns when it declares them
// (one field each); else the fields of the groups that are not columns
// (captioned by the group), then the columns. Throws ReportError for
// a field the query does not return. Refers to `def`, which must outlive it.
KRDREPORTS_EXPORT QList<ReportExportColumn> reportExportColumns(
    const ReportDefinition &def, const ReportCursor &rows);
