#pragma once

#include "platform/rpc/krdrpc_export.h"

#include <QString>
#include <stdexcept>

namespace rpc {

// A fault of the transport or of the call itself (not an application error,
// which travels inside the result as a server result).
class KRDRPC_EXPORT RpcError : public std::runtime_error
{
public:
    // JSON-RPC 2.0 codes, plus our own for transport faults.
    enum Code {
        ParseError = -32700,
        InvalidRequest = -32600,
        MethodNotFound = -32601,
        InvalidParams = -32602,
        InternalError = -32603,
        PayloadTooLarge = -32001,
        WrongContentType = -32002,
        InvalidSession = -32003, // no, unknown or expired bearer token
        LoginRefused = -32004, // wrong operator or password (never says which)
        ServerBusy = -32005, // at the connection limit: try again shortly
        Cancelled = -32097, // the caller gave the call up before its answer came
        CallInProgress = -32098, // a call was made while another waits on the same thread
        TransportError = -32099,
    };

    RpcError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
    { }
    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// A value read as a type it does not hold.
class KRDRPC_EXPORT TypeError : public RpcError
{
public:
    explicit TypeError(const QString &message)
        : RpcError(InvalidParams, message)
    { }
};

} // namespace rpc
