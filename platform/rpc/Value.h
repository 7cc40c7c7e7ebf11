#pragma once

#include "krdrpc_export.h"

#include "platform/data/DataPacket.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace rpc {

// One value on the wire, keeping its automation type (see the wire format:
// {"bstr":..}, {"bool":..}, {"i4":..}, {"date":..}, {"null":null},
// {"array":[..]}, {"packet":{..}}).
class KRDRPC_EXPORT Value
{
public:
    enum class Type { Null, BStr, Bool, I4, Date, Array, Packet };

    Value() = default; // Null
    Value(const QString &text);
    Value(const char *text) = delete; // say QStringLiteral: the type must be deliberate
    Value(bool flag);
    Value(qint32 number);
    static Value fromDate(double oleDays); // days from 1899-12-30, time as fraction
    static Value fromDateTime(const QDateTime &when);
    static Value fromDate(const QDate &day);
    Value(const QList<Value> &items);
    Value(const DataPacket &packet);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    static QString typeName(Type type); // "bstr", "bool", "i4", "date", "null", "array", "packet"

    // Reading as the screen reads a variant: any scalar as text, a date as its
    // automation day count. Each throws rpc::TypeError on a value that cannot
    // be read that way (an array read as a string, say).
    QString toString() const;
    bool toBool() const;
    qint32 toInt() const;
    double toOleDate() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    const QList<Value> &toArray() const;
    const DataPacket &toPacket() const;

    bool operator==(const Value &other) const;

    static double oleDaysFromDateTime(const QDateTime &when);
    static QDateTime dateTimeFromOleDays(double days);

private:
    Type m_type = Type::Null;
    QString m_text;
    bool m_bool = false;
    qint32 m_int = 0;
    double m_date = 0;
    std::shared_ptr<const QList<Value>> m_array;
    std::shared_ptr<const DataPacket> m_packet;
};

} // namespace rpc
