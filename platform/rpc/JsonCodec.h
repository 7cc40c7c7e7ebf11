#pragma once

#include "platform/rpc/RpcError.h"
#include "platform/rpc/Value.h"
#include "platform/rpc/krdrpc_export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <optional>

namespace rpc {

// One call as it travels: "Module.Method" and its positional arguments, each
// with its by-reference flag.
struct Request
{
    QJsonValue id; // a number or a string; the answer carries it back
    QString method;
    QList<Value> params;
    QList<bool> byRef; // one flag per parameter
};

// What a successful call gives back: the result and the values the server
// wrote into by-reference arguments, keyed by 1-based position.
struct Answer
{
    Value value;
    QMap<int, Value> byRef;
};

// An answer as the client reads it: either an error or an Answer.
struct Reply
{
    QJsonValue id;
    std::optional<RpcError> error;
    Answer answer;
};

// The JSON form of values, data packets, requests and answers (JSON-RPC 2.0).
// Decoding is strict and never trusts its input: every malformed piece
// (not an object, a missing or unexpected key, a value of the wrong kind,
// nesting deeper than maxDepth, sizes past the limits below) is refused with
// an RpcError whose message says where and what, e.g.
// "argument 2.array[0]: i4 must be a whole number from -2147483648 to 2147483647, got 3.5".
class KRDRPC_EXPORT JsonCodec
{
public:
    static constexpr int maxDepth = 32; // arrays and packets inside each other
    static constexpr int maxParams = 1024; // arguments of one call
    static constexpr int maxColumns = 1024; // columns of one data packet
    static constexpr int maxColumnSize = 1048576; // declared width of a string column
    static constexpr int maxNameLength = 256; // column and method names

    // {"bstr":..}, {"i4":..}, ... Throws RpcError(InternalError) for what
    // cannot be written: a non-finite date, a packet cell that does not fit
    // its column type, a row with the wrong number of values.
    static QJsonObject encodeValue(const Value &value);
    // Throws RpcError(InvalidParams) naming `where`.
    static Value decodeValue(
        const QJsonValue &json, const QString &where = QStringLiteral("value"));

    // {"columns":[{"name":..,"type":"string","size":10}],"rows":[[..]]}.
    // Cells: strings, whole numbers (within 2^53), numbers, Booleans, dates as
    // "yyyy-MM-dd" (a QDate) or "yyyy-MM-ddTHH:mm:ss[.zzz]" (a QDateTime),
    // null for SQL null.
    static QJsonObject encodePacket(const DataPacket &packet);
    static DataPacket decodePacket(
        const QJsonValue &json, const QString &where = QStringLiteral("packet"));

    static QByteArray encodeRequest(const Request &request);
    // Throws RpcError: ParseError for text that is not JSON, InvalidRequest
    // for a wrong shape, InvalidParams for a bad argument. *id receives the
    // request's id as soon as it is known, so that an error answer can carry it.
    static Request decodeRequest(const QByteArray &body, QJsonValue *id = nullptr);
    // One request of a parsed body (a batch holds several). With
    // `notification` given, a request without "id" is taken and
    // *notification set; an "id" of null is a request like any other.
    // Named arguments ("params" an object) are InvalidParams.
    static Request decodeRequest(const QJsonValue &json, QJsonValue *id, bool *notification);

    static QByteArray encodeAnswer(const QJsonValue &id, const Answer &answer);
    static QByteArray encodeError(const QJsonValue &id, int code, const QString &message);
    // Throws RpcError(ParseError) with "malformed answer: ..." when the text
    // is not a well-formed answer; an error answer is returned in Reply::error.
    static Reply decodeAnswer(const QByteArray &body);
};

} // namespace rpc
