#pragma once

#include "platform/reports/krdreports_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// What a report's queries returned: the rows of its first query, and the
// first row of each further query by the query's name (upper case).
struct KRDREPORTS_EXPORT ReportData
{
    QStringList fields; // result columns of the first query, in order
    QList<QVariantList> rows; // one value per field
    QHash<QString, QVariantMap> lookups;

    int fieldIndex(const QString &name) const; // any letter case; -1 when absent
};
