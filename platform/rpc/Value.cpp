/*
 * Holds one typed wire value and converts it on reading. The type tag set at construction decides
 * which field is meaningful, and the readers check it first, then return the field, convert it or
 * end in a helper that throws TypeError. Calendar reads share one chain: toDate() calls
 * toDateTime(), which gets a day count from toOleDate() and turns it into a date with
 * dateTimeFromOleDays(). Lists and packets sit behind shared pointers to const data, so copies of
 * a Value share them.
 */
#include "platform/rpc/Value.h"

#include "platform/rpc/RpcError.h"

#include <cmath>
#include <limits>

namespace rpc {

namespace {

const QDate oleEpoch(1899, 12, 30);
constexpr qint64 msecsPerDay = 86400000;

// Automation dates cover the years 100 to 9999.
constexpr double firstOleDay = -657434.0;
// Exclusive bound: day 2958465 is 31/12/9999, so times during that day still pass.
constexpr double lastOleDay = 2958466.0;

QString article(Value::Type type)
{
    return type == Value::Type::Array ? QStringLiteral("an") : QStringLiteral("a");
}

[[noreturn]] void cannotRead(Value::Type type, const QString &as)
{
    throw TypeError(QStringLiteral("cannot read %1 %2 value as %3")
                        .arg(article(type), Value::typeName(type), as));
}

[[noreturn]] void cannotReadText(const QString &text, const QString &as)
{
    // Only the first 80 characters are quoted, which keeps the message short when a long text is
    // misread.
    throw TypeError(QStringLiteral("cannot read the text \"%1\" as %2").arg(text.left(80), as));
}

QDateTime parseDateText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Tried in order, and the whole trimmed text must match. Slashed dates put the day first:
    // "03/04/2024" is 3 April. Formats without an hour are parsed as a plain date and given
    // midnight.
    static const char *const formats[] = {
        "yyyy-MM-ddTHH:mm:ss.zzz",
        "yyyy-MM-ddTHH:mm:ss",
        "yyyy-MM-dd",
        "dd/MM/yyyy HH:mm:ss",
        "dd/MM/yyyy HH:mm",
        "dd/MM/yyyy",
    };
    for (const char *format : formats) {
        const QString f = QString::fromLatin1(format);
        if (f.contains(QLatin1Char('H'))) {
            const QDateTime when = QDateTime::fromString(trimmed, f);
            if (when.isValid())
                return when;
        } else {
            const QDate day = QDate::fromString(trimmed, f);
            if (day.isValid())
                return QDateTime(day, QTime(0, 0));
        }
    }
    return QDateTime();
}

} // namespace

Value::Value(const QString &text)
    : m_type(Type::BStr)
    , m_text(text)
{ }

Value::Value(bool flag)
    : m_type(Type::Bool)
    , m_bool(flag)
{ }

Value::Value(qint32 number)
    : m_type(Type::I4)
    , m_int(number)
{ }

Value Value::fromDate(double oleDays)
{
    Value v;
    v.m_type = Type::Date;
    v.m_date = oleDays;
    return v;
}

Value Value::fromDateTime(const QDateTime &when)
{
    // Without this check an invalid moment would become day 0, a real date (30/12/1899), instead
    // of Null.
    if (!when.isValid())
        return Value();
    return fromDate(oleDaysFromDateTime(when));
}

Value Value::fromDate(const QDate &day)
{
    if (!day.isValid())
        return Value();
    return fromDateTime(QDateTime(day, QTime(0, 0)));
}

// The list is copied once here. Later copies of the Value only share the pointer, which is sound
// because the list is const.
Value::Value(const QList<Value> &items)
    : m_type(Type::Array)
    , m_array(std::make_shared<const QList<Value>>(items))
{ }

Value::Value(const DataPacket &packet)
    : m_type(Type::Packet)
    , m_packet(std::make_shared<const DataPacket>(packet))
{ }

QString Value::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::BStr:
        return QStringLiteral("bstr");
    case Type::Bool:
        return QStringLiteral("bool");
    case Type::I4:
        return QStringLiteral("i4");
    case Type::Date:
        return QStringLiteral("date");
    case Type::Array:
        return QStringLiteral("array");
    case Type::Packet:
        return QStringLiteral("packet");
    }
    return QStringLiteral("null");
}

// Searches by typeName(), so each spelling is kept in one place. A type added to the enum must
// join this list too, or its name stays unknown. The match is case-sensitive, and `*type` is left
// untouched on failure.
bool Value::typeFromName(const QString &name, Type *type)
{
    for (Type t :
        { Type::Null, Type::BStr, Type::Bool, Type::I4, Type::Date, Type::Array, Type::Packet }) {
        if (typeName(t) == name) {
            *type = t;
            return true;
        }
    }
    return false;
}

QString Value::toString() const
{
    switch (m_type) {
    case Type::Null:
        return QString();
    case Type::BStr:
        return m_text;
    case Type::Bool:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::I4:
        return QString::number(m_int);
    case Type::Date: {
        // Goes through the range check, so a day count that has no calendar date throws here
        // instead of giving an empty text.
        const QDateTime when = toDateTime();
        if (when.time() == QTime(0, 0))
            return when.date().toString(QStringLiteral("dd/MM/yyyy"));
        return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case Type::Array:
    case Type::Packet:
        break;
    }
    // Does not return, which is why no value follows the switch; the other readers end the same
    // way.
    cannotRead(m_type, QStringLiteral("text"));
}

bool Value::toBool() const
{
    switch (m_type) {
    case Type::Bool:
        return m_bool;
    case Type::I4:
        return m_int != 0;
    case Type::BStr: {
        const QString text = m_text.trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        // Parsed as 64 bits, so "3000000000" is true here although toInt() refuses it. Empty text
        // is no number and throws.
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number != 0;
        cannotReadText(m_text, QStringLiteral("a Boolean"));
    }
    case Type::Null:
    case Type::Date:
    case Type::Array:
    case Type::Packet:
        break;
    }
    cannotRead(m_type, QStringLiteral("a Boolean"));
}

qint32 Value::toInt() const
{
    switch (m_type) {
    case Type::I4:
        return m_int;
    case Type::Bool:
        return m_bool ? -1 : 0; // automation's True
    case Type::BStr: {
        bool ok = false;
        const qint32 number = m_text.trimmed().toInt(&ok);
        if (ok)
            return number;
        // Reached by empty text, by fractions such as "1.5" and by numbers beyond 32 bits such as
        // "2147483648".
        cannotReadText(m_text, QStringLiteral("an integer"));
    }
    case Type::Null:
    case Type::Date:
    case Type::Array:
    case Type::Packet:
        break;
    }
    cannotRead(m_type, QStringLiteral("an integer"));
}

// The day count is handed over without a range check; toDateTime() makes that check. A Boolean is
// refused, although toInt() would read it as a number.
double Value::toOleDate() const
{
    switch (m_type) {
    case Type::Date:
        return m_date;
    case Type::I4:
        return m_int;
    case Type::BStr: {
        const QDateTime when = parseDateText(m_text);
        if (when.isValid())
            return oleDaysFromDateTime(when);
        cannotReadText(m_text, QStringLiteral("a date"));
    }
    case Type::Null:
    case Type::Bool:
    case Type::Array:
    case Type::Packet:
        break;
    }
    cannotRead(m_type, QStringLiteral("a date"));
}

QDate Value::toDate() const
{
    return toDateTime().date();
}

QDateTime Value::toDateTime() const
{
    const double days = toOleDate();
    const QDateTime when = dateTimeFromOleDays(days);
    if (!when.isValid())
        throw TypeError(QStringLiteral("the date %1 is outside the years 100 to 9999").arg(days));
    return when;
}

// The reference points into the shared list and stays valid only while some Value still holds that
// list, so don't keep one taken from a temporary.
const QList<Value> &Value::toArray() const
{
    if (m_type != Type::Array)
        cannotRead(m_type, QStringLiteral("an array"));
    return *m_array;
}

const DataPacket &Value::toPacket() const
{
    if (m_type != Type::Packet)
        cannotRead(m_type, QStringLiteral("a data packet"));
    return *m_packet;
}

bool Value::operator==(const Value &other) const
{
    // Nothing is converted for a comparison: the i4 1 and the Boolean True differ.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::BStr:
        return m_text == other.m_text;
    case Type::Bool:
        return m_bool == other.m_bool;
    case Type::I4:
        return m_int == other.m_int;
    case Type::Date:
        return m_date == other.m_date;
    case Type::Array:
        // Copies share one pointer, so the first test spares them an element-by-element
        // comparison.
        return m_array == other.m_array || *m_array == *other.m_array;
    case Type::Packet:
        return m_packet == other.m_packet || *m_packet == *other.m_packet;
    }
    return false;
}

double Value::oleDaysFromDateTime(const QDateTime &when)
{
    const qint64 days = oleEpoch.daysTo(when.date());
    const double fraction = double(when.time().msecsSinceStartOfDay()) / double(msecsPerDay);
    // Before the epoch the whole part counts days back while the fraction
    // still runs forward from midnight: -1.25 is 29/12/1899 06:00.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime Value::dateTimeFromOleDays(double days)
{
    // The lower bound is one day below firstOleDay because times on a negative day run away from
    // zero: -657434.75 is still day -657434, at 18:00. NaN and infinity must be stopped before the
    // conversion to an integer below.
    if (!std::isfinite(days) || days <= firstOleDay - 1 || days >= lastOleDay)
        return QDateTime();
    // Truncates toward zero to undo the encoding of negative days: -1.25 splits into day -1 and
    // 0.25, which is 29/12/1899 06:00. Rounding down would give day -2.
    const double whole = std::trunc(days);
    qint64 msecs = std::llround(std::fabs(days - whole) * double(msecsPerDay));
    QDate day = oleEpoch.addDays(qint64(whole));
    // Rounding can reach a full day, which QTime cannot hold. For 1.9999999999 the fraction rounds
    // to 86400000 ms, so the result is midnight of the day after day 1. Adding a day is right
    // before the epoch as well, since the time of day runs forward there too.
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        day = day.addDays(1);
    }
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace rpc
