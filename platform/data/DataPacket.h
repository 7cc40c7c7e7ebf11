#pragma once

#include "platform/data/krddata_export.h"

#include <QList>
#include <QString>
#include <QVariant>

// A dataset as it travels between the application server and the client:
// typed columns and rows of values. The client binds columns to its own
// fixed fields by name, so column order and extra columns do not matter.
struct KRDDATA_EXPORT DataPacket
{
    enum class ColumnType { String, Integer, Float, Date, Boolean };

    struct Column
    {
        QString name;
        ColumnType type = ColumnType::String;
        int size = 0; // width of a string column; 0 for other types

        bool operator==(const Column &) const = default;
    };

    QList<Column> columns;
    QList<QVariantList> rows; // each row holds one value per column; a null QVariant is SQL null

    int columnIndex(const QString &name) const; // case-insensitive; -1 when absent
    bool operator==(const DataPacket &) const = default;

    static QString typeName(ColumnType type); // "string", "integer", ...
    static bool typeFromName(const QString &name, ColumnType *type); // false for an unknown name
};
