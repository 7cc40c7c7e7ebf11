#pragma once

#include "platform/rpc/RemoteDataModule.h"
#include "platform/rpc/krdrpc_export.h"

#include <QString>

namespace rpc {

// Checks who is calling. The dispatcher asks it to log an operator in
// ("Server.Login") and to find the operator of the bearer token that every
// other call carries. Called from several worker threads at once.
class KRDRPC_EXPORT Authenticator
{
public:
    virtual ~Authenticator();

    // A new session token for the operator. Throws RpcError(LoginRefused,
    // "Operador ou senha inválidos.") for an unknown operator or a wrong
    // password, without saying which.
    virtual QString login(
        CallContext &context, const QString &operatorCode, const QString &password)
        = 0;

    // The operator whose session `token` opens; empty for an unknown or
    // expired token.
    virtual QString operatorOf(CallContext &context, const QString &token) = 0;

    // Ends the session `token` opens ("Server.Logout"). True when there was one.
    virtual bool logout(CallContext &context, const QString &token);
};

} // namespace rpc
