#pragma once

#include "platform/rpc/Value.h"
#include "platform/rpc/krdrpc_export.h"

namespace rpc {

// An application result as the server's methods return it: an array of two,
// element 0 an error text (blank when all went well), element 1 the payload.
// Application errors travel this way, inside a successful call; faults of the
// call itself are JSON-RPC errors.
class KRDRPC_EXPORT ServerResult
{
public:
    static Value ok(const Value &payload); // ["", payload]
    static Value error(const QString &text); // [text, null]

    // True when `result` has the shape above (an array of two whose first
    // element reads as text).
    static bool isServerResult(const Value &result);
    // The error text of a server result, trimmed; empty when all went well.
    // Throws rpc::TypeError when `result` is not a server result.
    static QString errorText(const Value &result);
    // The payload of a server result. Throws rpc::TypeError when `result` is
    // not a server result.
    static Value payload(const Value &result);
};

} // namespace rpc
