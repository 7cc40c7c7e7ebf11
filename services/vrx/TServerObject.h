#pragma once

#include "platform/rpc/Value.h"
#include "services/vrx/TArg.h"
#include "services/vrx/vrx_export.h"

#include <QList>
#include <QPointer>
#include <QString>

class TNetConnection;

// The server object of a connection, for late-bound calls on its remote data
// module by method name with positional arguments:
//     net->AppServer().Call("GetServico", { TArg::RefCopy(selection), Operador() });
// A small value that refers to its connection (not owned); take it afresh for
// each call.
class VRX_EXPORT TServerObject
{
public:
    explicit TServerObject(TNetConnection *connection);

    // Calls ServerName + "." + `method` with `args` in order and returns the
    // result. Values the server writes into TArg::Ref arguments are copied
    // into the caller's variables. Throws rpc::RpcError on a transport or
    // JSON-RPC error, EConnectionError when the connection has no server set
    // or no longer exists. The call is synchronous: it waits on a local event
    // loop that excludes user input.
    rpc::Value Call(const QString &method, const QList<TArg> &args = {}) const;

private:
    QPointer<TNetConnection> m_connection;
};
