/*
 * Builds and takes apart the two-element arrays that carry application results. ok() and error()
 * produce them; errorText() and payload() both go through elements(), so a value of another shape
 * throws TypeError before an index is used.
 */
#include "platform/rpc/ServerResult.h"

#include "platform/rpc/RpcError.h"

namespace rpc {

namespace {

const QList<Value> &elements(const Value &result)
{
    if (!ServerResult::isServerResult(result))
        throw TypeError(QStringLiteral(
            "a server result must be an array of an error text and a payload, got %1")
                            .arg(Value::typeName(result.type())));
    return result.toArray();
}

} // namespace

Value ServerResult::ok(const Value &payload)
{
    return Value(QList<Value> { Value(QString()), payload });
}

Value ServerResult::error(const QString &text)
{
    return Value(QList<Value> { Value(text), Value() });
}

bool ServerResult::isServerResult(const Value &result)
{
    if (result.type() != Value::Type::Array || result.toArray().size() != 2)
        return false;
    const Value::Type first = result.toArray().at(0).type();
    // Null passes too: toString() reads it as "", so [null, payload] counts as success.
    return first == Value::Type::BStr || first == Value::Type::Null;
}

QString ServerResult::errorText(const Value &result)
{
    return elements(result).at(0).toString().trimmed();
}

Value ServerResult::payload(const Value &result)
{
    return elements(result).at(1);
}

} // namespace rpc
