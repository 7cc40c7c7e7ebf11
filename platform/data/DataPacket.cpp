#include "platform/data/DataPacket.h"

int DataPacket::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {
struct TypeName
{
    DataPacket::ColumnType type;
    const char *name;
};
constexpr TypeName typeNames[] = {
    { DataPacket::ColumnType::String, "string" },
    { DataPacket::ColumnType::Integer, "integer" },
    { DataPacket::ColumnType::Float, "float" },
    { DataPacket::ColumnType::Date, "date" },
    { DataPacket::ColumnType::Boolean, "boolean" },
};
} // namespace

QString DataPacket::typeName(ColumnType type)
{
    for (const auto &t : typeNames) {
        if (t.type == type)
            return QString::fromLatin1(t.name);
    }
    return QStringLiteral("string");
}

bool DataPacket::typeFromName(const QString &name, ColumnType *type)
{
    for (const auto &t : typeNames) {
        if (name == QLatin1String(t.name)) {
            *type = t.type;
            return true;
        }
    }
    return false;
}
