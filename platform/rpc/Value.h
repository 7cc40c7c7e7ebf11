#pragma once

#include "platform/data/DataPacket.h"
#include "platform/rpc/krdrpc_export.h"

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
    static Value fromDateTime(const QDateTime &when); // Null for an invalid one
    static Value fromDate(const QDate &day); // Null for an invalid one
    Value(const QList<Value> &items);
    Value(const DataPacket &packet);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    static QString typeName(Type type); // "bstr", "bool", "i4", "date", "null", "array", "packet"
    static bool typeFromName(const QString &name, Type *type); // false for an unknown name

    // Reading as the screen reads a variant: any scalar as text, a date as its
    // automation day count. Each throws rpc::TypeError on a value that cannot
    // be read that way (an array read as a string, say).
    //   toString: Null gives "", a Boolean "True"/"False", a date "dd/MM/yyyy"
    //             (with " HH:mm:ss" when it has a time of day).
    //   toBool:   an i4 is true when non-zero; text "true"/"false" in any case
    //             or a whole number.
    //   toInt:    a Boolean gives -1 (True) or 0; text must be a whole number.
    //   toOleDate: an i4 is a day count; text "yyyy-MM-dd[THH:mm:ss[.zzz]]"
    //             or "dd/MM/yyyy[ HH:mm[:ss]]".
    //   toDate/toDateTime also throw for a day count outside the years 100 to 9999.
    QString toString() const;
    bool toBool() const;
    qint32 toInt() const;
    double toOleDate() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    const QList<Value> &toArray() const;
    const DataPacket &toPacket() const;

    bool operator==(const Value &other) const;

    // Automation day counts, to the millisecond. dateTimeFromOleDays gives an
    // invalid QDateTime outside the years 100 to 9999 or for NaN/infinity.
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
