#include "platform/rpc/JsonCodec.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>
#include <limits>

namespace rpc {

namespace {

constexpr double maxExactInteger
    = 9007199254740992.0; // 2^53: JSON numbers hold integers exactly up to here

// Where a piece of a document sits, spelled out only when an error needs it.
struct Path
{
    // Borrowed, not owned: an enclosing Path must outlive those made from it. The decoders keep it
    // as a named local or pass it as an argument of the call that uses it.
    const Path *parent = nullptr;
    // Read only on the outermost Path, the one without a parent.
    QString root;
    // Not copied. The keys given to child() are string literals or entries of typeKeys, which live
    // as long as the program. When it is null, index says which array item is meant.
    const char *key = nullptr;
    qsizetype index = -1;

    Path child(const char *k) const { return Path { this, QString(), k, -1 }; }
    Path item(qsizetype i) const { return Path { this, QString(), nullptr, i }; }

    // Builds the text by recursion up to the root, so successful decoding never pays for it. The
    // root "argument 1", then child "array", then item 2 read as "argument 1.array[2]".
    QString text() const
    {
        if (!parent)
            return root;
        if (key)
            return parent->text() + QLatin1Char('.') + QLatin1String(key);
        return parent->text() + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    }
};

[[noreturn]] void fail(int code, const Path &where, const QString &what)
{
    throw RpcError(code, where.text() + QStringLiteral(": ") + what);
}

[[noreturn]] void failParam(const Path &where, const QString &what)
{
    fail(RpcError::InvalidParams, where, what);
}

// Describes what was found, for the "got ..." part of an error. Text, arrays and objects are named
// by kind only, so a large input does not end up in the message. A missing member is Undefined and
// reads "nothing".
QString kindOf(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // 17 significant digits tell any two doubles apart, so a number refused for a tiny
        // fraction does not look whole in the message.
        return QString::number(json.toDouble(), 'g', 17);
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Tests the value, not its spelling: 3 and 3.0 both pass, 3.5 and "3" do not. Both bounds are
// included. Callers rely on this check before they cast the double to an integer type, since a
// cast out of range is undefined.
bool isWholeNumber(const QJsonValue &json, double low, double high)
{
    if (!json.isDouble())
        return false;
    const double d = json.toDouble();
    return std::isfinite(d) && std::trunc(d) == d && d >= low && d <= high;
}

// ---- Data packet cells --------------------------------------------------

const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString dateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
const QString dateTimeMsFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Reads the date text of a cell and tells the forms apart by length alone: 10 characters make a
// QDate, 19 a QDateTime, 23 a QDateTime with milliseconds. Anything else, or an impossible day
// such as "2024-02-30", gives an invalid QVariant, which both callers turn into an error.
QVariant parseCellDate(const QString &text)
{
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, dateFormat);
        return day.isValid() ? QVariant(day) : QVariant();
    }
    QString normalized = text;
    if (normalized.size() > 10 && normalized.at(10) == QLatin1Char(' '))
        normalized[10] = QLatin1Char('T'); // the form SQLite keeps
    // The format chosen here matters only for lengths 19 and 23. Others, such as the 16 characters
    // of "2024-01-05 08:30", are turned away by the next check before it is used.
    const QString &format = normalized.size() == 23 ? dateTimeMsFormat : dateTimeFormat;
    if (normalized.size() != 19 && normalized.size() != 23)
        return QVariant();
    const QDateTime when = QDateTime::fromString(normalized, format);
    return when.isValid() ? QVariant(when) : QVariant();
}

// Writes milliseconds only when there are some, so the text is 19 or 23 characters long, the two
// lengths parseCellDate accepts for a date with a time.
QString dateTimeText(const QDateTime &when)
{
    return when.toString(when.time().msec() == 0 ? dateTimeFormat : dateTimeMsFormat);
}

// Reports a cell that does not fit its column. The code is InternalError because the packet being
// written comes from this side, not from the peer. The three texts go into one arg() call, so a
// "%3" inside a column name or value is not taken for a placeholder.
[[noreturn]] void badCell(const DataPacket::Column &column, qsizetype row, const QVariant &cell)
{
    throw RpcError(RpcError::InternalError,
        QStringLiteral("data packet row %1, column %2 (%3): cannot write the value \"%4\"")
            .arg(row)
            .arg(column.name, DataPacket::typeName(column.type), cell.toString().left(80)));
}

// Writes one cell in the form its column type calls for. The column decides, not the type inside
// the QVariant: a number in a String column goes out as text. A null cell is written as null
// whatever the column. A value that cannot be represented ends in badCell, which throws.
QJsonValue encodeCell(const DataPacket::Column &column, qsizetype row, const QVariant &cell)
{
    if (cell.isNull())
        return QJsonValue(QJsonValue::Null);
    const int typeId = cell.metaType().id();
    switch (column.type) {
    case DataPacket::ColumnType::String:
        if (!cell.canConvert<QString>())
            badCell(column, row, cell);
        return cell.toString();
    case DataPacket::ColumnType::Integer: {
        bool ok = false;
        qlonglong n = 0;
        // Floating-point cells are checked by hand, so that 2.5 in an Integer column is refused
        // and not changed by an integer conversion, while 2.0 is written as 2. The finite and
        // range tests must pass before the cast to qlonglong.
        if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            const double d = cell.toDouble();
            ok = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= maxExactInteger;
            n = ok ? qlonglong(d) : 0;
        } else {
            n = cell.toLongLong(&ok);
            ok = ok && std::fabs(double(n)) <= maxExactInteger;
        }
        if (!ok)
            badCell(column, row, cell);
        return QJsonValue(qint64(n));
    }
    case DataPacket::ColumnType::Float: {
        bool ok = false;
        const double d = cell.toDouble(&ok);
        // JSON has no spelling for NaN or infinity, so such a cell is an error here.
        if (!ok || !std::isfinite(d))
            badCell(column, row, cell);
        return d;
    }
    // A Date column takes a QDate, a QDateTime or text, and keeps the difference between a plain
    // day and a day with a time.
    case DataPacket::ColumnType::Date:
        if (typeId == QMetaType::QDate && cell.toDate().isValid())
            return cell.toDate().toString(dateFormat);
        if (typeId == QMetaType::QDateTime && cell.toDateTime().isValid())
            return dateTimeText(cell.toDateTime());
        // Text is parsed and written again, not copied, so that the reader gets a single spelling:
        // "2024-03-01 10:15:00" goes out as "2024-03-01T10:15:00". Text that does not parse
        // matches neither branch below and reaches badCell.
        if (typeId == QMetaType::QString) {
            const QVariant parsed = parseCellDate(cell.toString());
            if (parsed.metaType().id() == QMetaType::QDate)
                return parsed.toDate().toString(dateFormat);
            if (parsed.metaType().id() == QMetaType::QDateTime)
                return dateTimeText(parsed.toDateTime());
        }
        // Does not run on into the Boolean case, because badCell never returns.
        badCell(column, row, cell);
    case DataPacket::ColumnType::Boolean:
        if (!cell.canConvert<bool>())
            badCell(column, row, cell);
        return cell.toBool();
    }
    badCell(column, row, cell);
}

// The counterpart of encodeCell, and stricter: the JSON kind must match the column, with no
// conversion, so "12" is refused in an Integer column. Null is accepted for every column type and
// becomes an invalid QVariant.
QVariant decodeCell(const DataPacket::Column &column, const QJsonValue &json, const Path &where)
{
    if (json.isNull())
        return QVariant();
    const QString columnText = QStringLiteral("column %1 holds ").arg(column.name);
    switch (column.type) {
    case DataPacket::ColumnType::String:
        if (!json.isString())
            failParam(where, columnText + QStringLiteral("text, got ") + kindOf(json));
        return json.toString();
    case DataPacket::ColumnType::Integer:
        // The bounds are plus and minus 2^53, beyond which a double can no longer hold every
        // integer. They also keep the cast below within the range of qlonglong.
        if (!isWholeNumber(json, -maxExactInteger, maxExactInteger))
            failParam(where, columnText + QStringLiteral("whole numbers, got ") + kindOf(json));
        return qlonglong(json.toDouble());
    case DataPacket::ColumnType::Float:
        if (!json.isDouble())
            failParam(where, columnText + QStringLiteral("numbers, got ") + kindOf(json));
        return json.toDouble();
    case DataPacket::ColumnType::Date: {
        // The QVariant keeps a QDate or a QDateTime depending on the text, so a packet read and
        // written again has the same form of date in that cell.
        const QVariant day = json.isString() ? parseCellDate(json.toString()) : QVariant();
        if (!day.isValid())
            failParam(where,
                columnText
                    + QStringLiteral("dates (\"yyyy-MM-dd\" or \"yyyy-MM-ddTHH:mm:ss\"), got ")
                    + (json.isString() ? QStringLiteral("\"%1\"").arg(json.toString().left(40))
                                       : kindOf(json)));
        return day;
    }
    case DataPacket::ColumnType::Boolean:
        if (!json.isBool())
            failParam(where, columnText + QStringLiteral("true or false, got ") + kindOf(json));
        return json.toBool();
    }
    return QVariant();
}

// ---- Data packets -------------------------------------------------------

void requireKeys(const QJsonObject &object, const Path &where,
    std::initializer_list<const char *> allowed, std::initializer_list<const char *> required)
{
    // Unknown keys are looked for before missing ones, so a misspelt key is reported by its own
    // name: {"nome":"A","type":"string"} gives unexpected key "nome", not missing key "name".
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char *key : allowed)
            known = known || it.key() == QLatin1String(key);
        if (!known)
            failParam(where, QStringLiteral("unexpected key \"%1\"").arg(it.key().left(40)));
    }
    for (const char *key : required) {
        if (!object.contains(QLatin1String(key)))
            failParam(where, QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    }
}

// Reads one column description. "size" is optional and is accepted for any type, although
// encodePacket writes it for String columns only.
DataPacket::Column decodeColumn(const QJsonValue &json, const Path &where)
{
    if (!json.isObject())
        failParam(where,
            QStringLiteral("a column must be an object like "
                           "{\"name\":\"CDFILIAL\",\"type\":\"string\",\"size\":4}, got ")
                + kindOf(json));
    const QJsonObject object = json.toObject();
    requireKeys(object, where, { "name", "type", "size" }, { "name", "type" });

    DataPacket::Column column;
    const QJsonValue name = object.value(QLatin1String("name"));
    // Trimming serves only the test for a blank name. The name is stored as it came, outer spaces
    // included, and its full length counts towards the limit.
    if (!name.isString() || name.toString().trimmed().isEmpty()
        || name.toString().size() > JsonCodec::maxNameLength)
        failParam(where.child("name"),
            QStringLiteral("must be a non-blank text of at most %1 characters")
                .arg(JsonCodec::maxNameLength));
    column.name = name.toString();

    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString() || !DataPacket::typeFromName(type.toString(), &column.type))
        failParam(where.child("type"),
            QStringLiteral(
                "must be one of \"string\", \"integer\", \"float\", \"date\", \"boolean\""));

    if (object.contains(QLatin1String("size"))) {
        const QJsonValue size = object.value(QLatin1String("size"));
        if (!isWholeNumber(size, 0, JsonCodec::maxColumnSize))
            failParam(where.child("size"),
                QStringLiteral("must be a whole number from 0 to %1, got %2")
                    .arg(JsonCodec::maxColumnSize)
                    .arg(kindOf(size)));
        column.size = int(size.toDouble());
    }
    return column;
}

// Reads the columns first, because each cell is decoded by the type of the column at the same
// position. Cells carry no type of their own. The first fault throws, so a caller never sees a
// packet that is half filled.
DataPacket decodePacketAt(const QJsonValue &json, const Path &where)
{
    if (!json.isObject())
        failParam(where,
            QStringLiteral("a data packet must be an object with \"columns\" and \"rows\", got ")
                + kindOf(json));
    const QJsonObject object = json.toObject();
    requireKeys(object, where, { "columns", "rows" }, { "columns", "rows" });

    const QJsonValue columns = object.value(QLatin1String("columns"));
    const Path columnsPath = where.child("columns");
    if (!columns.isArray())
        failParam(columnsPath, QStringLiteral("must be an array, got ") + kindOf(columns));
    const QJsonArray columnArray = columns.toArray();
    if (columnArray.size() > JsonCodec::maxColumns)
        failParam(columnsPath, QStringLiteral("more than %1 columns").arg(JsonCodec::maxColumns));

    DataPacket packet;
    QSet<QString> names;
    for (qsizetype i = 0; i < columnArray.size(); ++i) {
        const Path columnPath = columnsPath.item(i);
        packet.columns.append(decodeColumn(columnArray.at(i), columnPath));
        // Names are compared in upper case, so "cdfilial" and "CDFILIAL" count as the same column.
        // The packet itself keeps the spelling it was sent with.
        const QString folded = packet.columns.last().name.toUpper();
        if (names.contains(folded))
            failParam(columnPath,
                QStringLiteral("column %1 appears twice").arg(packet.columns.last().name));
        names.insert(folded);
    }

    const QJsonValue rows = object.value(QLatin1String("rows"));
    const Path rowsPath = where.child("rows");
    if (!rows.isArray())
        failParam(rowsPath, QStringLiteral("must be an array, got ") + kindOf(rows));
    const QJsonArray rowArray = rows.toArray();
    packet.rows.reserve(rowArray.size());
    for (qsizetype r = 0; r < rowArray.size(); ++r) {
        const Path rowPath = rowsPath.item(r);
        const QJsonValue row = rowArray.at(r);
        if (!row.isArray())
            failParam(
                rowPath, QStringLiteral("a row must be an array of values, got ") + kindOf(row));
        const QJsonArray cells = row.toArray();
        // Each row must be as long as the column list: the loop below uses the cell's index to
        // pick its column. A packet without columns may therefore hold only empty rows.
        if (cells.size() != packet.columns.size())
            failParam(rowPath,
                QStringLiteral("%1 values for %2 columns")
                    .arg(cells.size())
                    .arg(packet.columns.size()));
        QVariantList values;
        values.reserve(cells.size());
        for (qsizetype c = 0; c < cells.size(); ++c)
            values.append(decodeCell(packet.columns.at(c), cells.at(c), rowPath.item(c)));
        packet.rows.append(values);
    }
    return packet;
}

// ---- Values -------------------------------------------------------------

constexpr const char *typeKeys[] = { "bstr", "bool", "i4", "date", "null", "array", "packet" };

// Finds the one key that says what a value is: {"bstr":"x","byref":true} gives "bstr". No type
// key, two of them, or an unknown key is an error. The pointer returned is the entry of typeKeys
// and not part of the object, so it may be kept in a Path.
const char *typeKeyOf(const QJsonObject &object, const Path &where, bool allowByRef)
{
    const char *found = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // "byref" is a flag beside the type key, so it must not count as one. With allowByRef
        // false it falls through to the unexpected-key error.
        if (allowByRef && it.key() == QLatin1String("byref"))
            continue;
        const char *match = nullptr;
        for (const char *key : typeKeys) {
            if (it.key() == QLatin1String(key))
                match = key;
        }
        if (!match)
            failParam(where, QStringLiteral("unexpected key \"%1\"").arg(it.key().left(40)));
        if (found)
            failParam(where,
                QStringLiteral("two type keys, \"%1\" and \"%2\"")
                    .arg(QLatin1String(found), QLatin1String(match)));
        found = match;
    }
    if (!found)
        failParam(
            where, QStringLiteral("no type key (bstr, bool, i4, date, null, array or packet)"));
    return found;
}

// Decodes one tagged value and calls itself for array items. A non-null byRef marks a request
// argument: only there may the "byref" flag appear, and the flag is stored through the pointer.
// Array items and the values of an answer pass nullptr, so a "byref" inside them is refused. depth
// counts the arrays around this value, starting at 0.
Value decodeValueAt(const QJsonValue &json, const Path &where, int depth, bool *byRef)
{
    if (!json.isObject())
        failParam(where,
            QStringLiteral("a value must be an object like {\"bstr\":\"text\"}, got ")
                + kindOf(json));
    const QJsonObject object = json.toObject();
    const char *key = typeKeyOf(object, where, byRef != nullptr);
    if (byRef) {
        const QJsonValue flag = object.value(QLatin1String("byref"));
        if (!flag.isUndefined() && !flag.isBool())
            failParam(
                where.child("byref"), QStringLiteral("must be true or false, got ") + kindOf(flag));
        *byRef = flag.toBool(false);
    }
    const QJsonValue inner = object.value(QLatin1String(key));
    const Path innerPath = where.child(key);
    const QString type = QLatin1String(key);

    if (type == QLatin1String("bstr")) {
        if (!inner.isString())
            failParam(innerPath, QStringLiteral("must be a string, got ") + kindOf(inner));
        return Value(inner.toString());
    }
    if (type == QLatin1String("bool")) {
        if (!inner.isBool())
            failParam(innerPath, QStringLiteral("must be true or false, got ") + kindOf(inner));
        return Value(inner.toBool());
    }
    if (type == QLatin1String("i4")) {
        // Both bounds are exact as doubles, so the cast below cannot overflow: 2147483647 passes,
        // 2147483648 is refused.
        if (!isWholeNumber(
                inner, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            failParam(innerPath,
                QStringLiteral("must be a whole number from -2147483648 to 2147483647, got ")
                    + kindOf(inner));
        return Value(qint32(inner.toDouble()));
    }
    if (type == QLatin1String("date")) {
        // A date as a value is a number of days, unlike the text used in packet cells: 0 is
        // 1899-12-30 and 2.5 is noon on 1900-01-01. encodeValue applies the same test when
        // writing.
        if (!inner.isDouble() || !Value::dateTimeFromOleDays(inner.toDouble()).isValid())
            failParam(innerPath,
                QStringLiteral(
                    "must be a day count from 1899-12-30 within the years 100 to 9999, got ")
                    + kindOf(inner));
        return Value::fromDate(inner.toDouble());
    }
    if (type == QLatin1String("null")) {
        if (!inner.isNull())
            failParam(innerPath, QStringLiteral("must be null, got ") + kindOf(inner));
        return Value();
    }
    // Only arrays and packets get this far, so a plain value may sit one level below the deepest
    // array. If the limit were 2, an array within an array would pass and a third one inside them
    // would be refused. This bounds the recursion over input from the peer.
    if (depth >= JsonCodec::maxDepth)
        failParam(where, QStringLiteral("nested deeper than %1 levels").arg(JsonCodec::maxDepth));
    if (type == QLatin1String("array")) {
        if (!inner.isArray())
            failParam(innerPath, QStringLiteral("must be an array, got ") + kindOf(inner));
        const QJsonArray items = inner.toArray();
        QList<Value> values;
        values.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            values.append(decodeValueAt(items.at(i), innerPath.item(i), depth + 1, nullptr));
        return Value(values);
    }
    // "packet" is the one key left: typeKeyOf returns nothing outside typeKeys, and the other six
    // have returned or thrown above. A new entry in typeKeys needs its own branch before this
    // line.
    return Value(decodePacketAt(inner, innerPath));
}

// ---- Framing ------------------------------------------------------------

const QString jsonRpcVersion = QStringLiteral("2.0");

// Parses a whole message body that must be a single object. Text that is not JSON gives
// ParseError, while valid JSON of another shape, such as an array, gives InvalidRequest. `what`
// names the message in the error text.
QJsonObject parseObject(const QByteArray &body, const QString &what)
{
    // Tested apart so that an empty or blank body gets a plain message and not a parser error with
    // an offset.
    if (body.trimmed().isEmpty())
        throw RpcError(RpcError::ParseError, QStringLiteral("empty %1").arg(what));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw RpcError(RpcError::ParseError,
            QStringLiteral("malformed JSON in the %1 at offset %2: %3")
                .arg(what)
                .arg(error.offset)
                .arg(error.errorString()));
    if (!document.isObject())
        throw RpcError(
            RpcError::InvalidRequest, QStringLiteral("the %1 must be a JSON object").arg(what));
    return document.object();
}

[[noreturn]] void badRequest(const QString &what)
{
    throw RpcError(RpcError::InvalidRequest, what);
}

// Checks what requests and answers have in common: no key outside `allowed`, and the protocol
// version. The other members are left to the caller, including whether they are there at all.
void checkEnvelope(
    const QJsonObject &object, std::initializer_list<const char *> allowed, const QString &what)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char *key : allowed)
            known = known || it.key() == QLatin1String(key);
        if (!known)
            badRequest(
                QStringLiteral("unexpected key \"%1\" in the %2").arg(it.key().left(40), what));
    }
    const QJsonValue version = object.value(QLatin1String("jsonrpc"));
    if (version.isUndefined())
        badRequest(QStringLiteral("the %1 has no \"jsonrpc\" member").arg(what));
    // toString() gives an empty string for anything but a string, so the number 2.0 fails here
    // too, and the message then reads: must be "2.0", got 2.
    if (version.toString() != jsonRpcVersion)
        badRequest(
            QStringLiteral("\"jsonrpc\" must be \"2.0\", got %1")
                .arg(version.isString() ? QStringLiteral("\"%1\"").arg(version.toString().left(20))
                                        : kindOf(version)));
}

// JSON-RPC discourages fractions in an id but allows them.
bool isValidId(const QJsonValue &id)
{
    return id.isString() || (id.isDouble() && std::isfinite(id.toDouble()));
}

// Starts a message with its version and id; the caller adds the rest.
QJsonObject envelope(const QJsonValue &id)
{
    QJsonObject object;
    object.insert(QStringLiteral("jsonrpc"), jsonRpcVersion);
    // Inserting an Undefined value into a QJsonObject removes the key, so the id is turned into
    // null to keep the member in the message.
    object.insert(QStringLiteral("id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id);
    return object;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reads a key of an answer's "byref" object as an argument position, counted from 1. Returns false
// for anything else, and *position is then not to be used.
bool parsePosition(const QString &key, int *position)
{
    // Refusing a leading zero leaves one spelling per position, so "1" and "01" cannot both claim
    // the first argument, and it also rules out "0". Four characters at most keep toInt() far from
    // overflow.
    if (key.isEmpty() || key.size() > 4 || key.at(0) == QLatin1Char('0'))
        return false;
    for (QChar c : key) {
        if (!c.isDigit())
            return false;
    }
    *position = key.toInt();
    return *position >= 1 && *position <= JsonCodec::maxParams;
}

// Reads the "result" member: the returned value and, if present, the arguments the method wrote
// back. Faults are raised as InvalidParams, which decodeAnswer, the only caller, replaces with
// ParseError.
Answer decodeResult(const QJsonValue &json)
{
    const Path root { nullptr, QStringLiteral("result") };
    if (!json.isObject())
        failParam(root, QStringLiteral("must be an object with \"value\", got ") + kindOf(json));
    const QJsonObject object = json.toObject();
    requireKeys(object, root, { "value", "byref" }, { "value" });

    Answer answer;
    answer.value
        = decodeValueAt(object.value(QLatin1String("value")), root.child("value"), 0, nullptr);
    const QJsonValue byRef = object.value(QLatin1String("byref"));
    // An answer without "byref" is the normal form when nothing was written back; encodeAnswer
    // leaves the member out then.
    if (byRef.isUndefined())
        return answer;
    if (!byRef.isObject())
        failParam(root.child("byref"),
            QStringLiteral("must be an object keyed by argument position, got ") + kindOf(byRef));
    const QJsonObject written = byRef.toObject();
    for (auto it = written.begin(); it != written.end(); ++it) {
        int position = 0;
        // The position is checked against the general limit only. Whether the request had such an
        // argument, or passed it by reference, is not known here.
        if (!parsePosition(it.key(), &position))
            failParam(root.child("byref"),
                QStringLiteral("\"%1\" is not an argument position").arg(it.key().left(20)));
        const Path where { nullptr, QStringLiteral("result.byref argument %1").arg(position) };
        answer.byRef.insert(position, decodeValueAt(it.value(), where, 0, nullptr));
    }
    return answer;
}

// Returns the error the peer reported, as opposed to throwing one: an exception from here means
// that the error object itself is malformed. "data" is accepted but not kept, so only the code and
// the message reach the caller.
std::optional<RpcError> decodeErrorObject(const QJsonValue &json)
{
    if (!json.isObject())
        badRequest(QStringLiteral("\"error\" must be an object, got ") + kindOf(json));
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1String("code") && it.key() != QLatin1String("message")
            && it.key() != QLatin1String("data"))
            badRequest(QStringLiteral("unexpected key \"%1\" in \"error\"").arg(it.key().left(40)));
    }
    const QJsonValue code = object.value(QLatin1String("code"));
    const QJsonValue message = object.value(QLatin1String("message"));
    if (!isWholeNumber(
            code, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
        badRequest(QStringLiteral("\"error.code\" must be a whole number, got ") + kindOf(code));
    if (!message.isString())
        badRequest(QStringLiteral("\"error.message\" must be a string, got ") + kindOf(message));
    return RpcError(int(code.toDouble()), message.toString());
}

} // namespace

// ---- Public interface -----------------------------------------------------

QJsonObject JsonCodec::encodeValue(const Value &value)
{
    // The result holds exactly one type key, which is the form typeKeyOf demands. encodeRequest
    // may add "byref" to it afterwards.
    QJsonObject object;
    switch (value.type()) {
    case Value::Type::Null:
        object.insert(QStringLiteral("null"), QJsonValue(QJsonValue::Null));
        break;
    case Value::Type::BStr:
        object.insert(QStringLiteral("bstr"), value.toString());
        break;
    case Value::Type::Bool:
        object.insert(QStringLiteral("bool"), value.toBool());
        break;
    case Value::Type::I4:
        object.insert(QStringLiteral("i4"), value.toInt());
        break;
    case Value::Type::Date:
        // Checked before writing, because decodeValueAt on the other side would refuse the same
        // date. The fault then shows up where the bad value was made.
        if (!Value::dateTimeFromOleDays(value.toOleDate()).isValid())
            throw RpcError(RpcError::InternalError,
                QStringLiteral("cannot write the date %1: outside the years 100 to 9999")
                    .arg(value.toOleDate()));
        object.insert(QStringLiteral("date"), value.toOleDate());
        break;
    case Value::Type::Array: {
        QJsonArray items;
        // Each item becomes a tagged object of its own, so one array can mix types:
        // {"array":[{"i4":1},{"bstr":"a"}]}.
        for (const Value &item : value.toArray())
            items.append(encodeValue(item));
        object.insert(QStringLiteral("array"), items);
        break;
    }
    case Value::Type::Packet:
        object.insert(QStringLiteral("packet"), encodePacket(value.toPacket()));
        break;
    }
    return object;
}

// `where` becomes the root of the path in error texts. Depth starts at 0, and "byref" is not
// accepted.
Value JsonCodec::decodeValue(const QJsonValue &json, const QString &where)
{
    return decodeValueAt(json, Path { nullptr, where }, 0, nullptr);
}

// Writes the columns once and the rows as bare arrays of cells, which is why order and number of
// cells must follow the columns exactly. Throws InternalError for a row of the wrong length or a
// cell its column cannot hold.
QJsonObject JsonCodec::encodePacket(const DataPacket &packet)
{
    QJsonArray columns;
    for (const DataPacket::Column &column : packet.columns) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), column.name);
        object.insert(QStringLiteral("type"), DataPacket::typeName(column.type));
        if (column.type == DataPacket::ColumnType::String)
            object.insert(QStringLiteral("size"), column.size);
        columns.append(object);
    }
    QJsonArray rows;
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        const QVariantList &row = packet.rows.at(r);
        // Must come before the cell loop, which looks up a column for every cell index. It also
        // stops a row that decodePacketAt would refuse at the other end.
        if (row.size() != packet.columns.size())
            throw RpcError(RpcError::InternalError,
                QStringLiteral("data packet row %1 has %2 values for %3 columns")
                    .arg(r)
                    .arg(row.size())
                    .arg(packet.columns.size()));
        QJsonArray cells;
        for (qsizetype c = 0; c < row.size(); ++c)
            cells.append(encodeCell(packet.columns.at(c), r, row.at(c)));
        rows.append(cells);
    }
    QJsonObject object;
    object.insert(QStringLiteral("columns"), columns);
    object.insert(QStringLiteral("rows"), rows);
    return object;
}

DataPacket JsonCodec::decodePacket(const QJsonValue &json, const QString &where)
{
    return decodePacketAt(json, Path { nullptr, where });
}

// "params" is written even when there are no arguments. A request whose id is Undefined goes out
// with a null id through envelope(), so this never produces a notification.
QByteArray JsonCodec::encodeRequest(const Request &request)
{
    QJsonArray params;
    for (qsizetype i = 0; i < request.params.size(); ++i) {
        QJsonObject argument = encodeValue(request.params.at(i));
        // The byRef list may be shorter than the arguments; those without an entry go by value.
        // The flag is written only when true, since decodeValueAt reads a missing one as false.
        if (i < request.byRef.size() && request.byRef.at(i))
            argument.insert(QStringLiteral("byref"), true);
        params.append(argument);
    }
    QJsonObject object = envelope(request.id);
    object.insert(QStringLiteral("method"), request.method);
    object.insert(QStringLiteral("params"), params);
    return compact(object);
}

Request JsonCodec::decodeRequest(const QByteArray &body, QJsonValue *id)
{
    // Passing nullptr for `notification` makes the id compulsory on this path.
    return decodeRequest(parseObject(body, QStringLiteral("request")), id, nullptr);
}

Request JsonCodec::decodeRequest(const QJsonValue &json, QJsonValue *id, bool *notification)
{
    if (!json.isObject())
        badRequest(QStringLiteral("the request must be a JSON object"));
    const QJsonObject object = json.toObject();
    Request request;
    const QJsonValue requestId = object.value(QLatin1String("id"));
    if (notification)
        *notification = false; // an invalid request is answered all the same
    if (requestId.isUndefined() && !notification)
        badRequest(QStringLiteral("the request has no \"id\" (notifications are not served)"));
    if (!requestId.isUndefined() && !requestId.isNull() && !isValidId(requestId))
        badRequest(
            QStringLiteral("\"id\" must be null, a string or a number, got ") + kindOf(requestId));
    request.id = requestId.isUndefined() ? QJsonValue(QJsonValue::Null) : requestId;
    if (id)
        *id = request.id;
    checkEnvelope(object, { "jsonrpc", "id", "method", "params" }, QStringLiteral("request"));

    const QJsonValue method = object.value(QLatin1String("method"));
    if (!method.isString() || method.toString().isEmpty()
        || method.toString().size() > maxNameLength)
        badRequest(QStringLiteral("\"method\" must be a non-empty string of at most %1 characters")
                       .arg(JsonCodec::maxNameLength));
    request.method = method.toString();
    if (notification)
        *notification = requestId.isUndefined();

    const QJsonValue params = object.value(QLatin1String("params"));
    if (params.isUndefined())
        return request;
    if (params.isObject())
        throw RpcError(RpcError::InvalidParams,
            QStringLiteral("named arguments are not accepted: \"params\" must be an array "
                           "(arguments are positional)"));
    if (!params.isArray())
        badRequest(QStringLiteral("\"params\" must be an array (arguments are positional), got ")
            + kindOf(params));
    const QJsonArray items = params.toArray();
    if (items.size() > maxParams)
        badRequest(QStringLiteral("more than %1 arguments").arg(maxParams));
    for (qsizetype i = 0; i < items.size(); ++i) {
        bool byRef = false;
        const Path where { nullptr, QStringLiteral("argument %1").arg(i + 1) };
        request.params.append(decodeValueAt(items.at(i), where, 0, &byRef));
        request.byRef.append(byRef);
    }
    return request;
}

// Wraps the returned value and the arguments written back. A value that cannot be encoded throws
// before any text exists, so the caller can still send an error in its place.
QByteArray JsonCodec::encodeAnswer(const QJsonValue &id, const Answer &answer)
{
    QJsonObject result;
    result.insert(QStringLiteral("value"), encodeValue(answer.value));
    if (!answer.byRef.isEmpty()) {
        QJsonObject written;
        // The map keys become object keys as decimal text, so argument 2 is found under "2", the
        // form parsePosition reads.
        for (auto it = answer.byRef.begin(); it != answer.byRef.end(); ++it)
            written.insert(QString::number(it.key()), encodeValue(it.value()));
        result.insert(QStringLiteral("byref"), written);
    }
    QJsonObject object = envelope(id);
    object.insert(QStringLiteral("result"), result);
    return compact(object);
}

// `id` may be Undefined when the request's id could not be read; envelope() then writes null.
QByteArray JsonCodec::encodeError(const QJsonValue &id, int code, const QString &message)
{
    QJsonObject error;
    error.insert(QStringLiteral("code"), code);
    error.insert(QStringLiteral("message"), message);
    QJsonObject object = envelope(id);
    object.insert(QStringLiteral("error"), error);
    return compact(object);
}

Reply JsonCodec::decodeAnswer(const QByteArray &body)
{
    try {
        const QJsonObject object = parseObject(body, QStringLiteral("answer"));
        checkEnvelope(object, { "jsonrpc", "id", "result", "error" }, QStringLiteral("answer"));
        Reply reply;
        reply.id = object.value(QLatin1String("id"));
        if (!reply.id.isNull() && !isValidId(reply.id))
            badRequest(QStringLiteral("\"id\" must be null, a string or a number, got ")
                + kindOf(reply.id));
        const bool hasResult = object.contains(QLatin1String("result"));
        const bool hasError = object.contains(QLatin1String("error"));
        if (hasResult == hasError)
            badRequest(QStringLiteral("an answer holds exactly one of \"result\" and \"error\""));
        if (hasError)
            reply.error = decodeErrorObject(object.value(QLatin1String("error")));
        else
            reply.answer = decodeResult(object.value(QLatin1String("result")));
        return reply;
    } catch (const RpcError &e) {
        throw RpcError(RpcError::ParseError, QStringLiteral("malformed answer: ") + e.message());
    }
}

} // namespace rpc
