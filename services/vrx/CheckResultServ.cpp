/*
 * Turns a server reply into its payload, testing its shape before reading the error text, so that
 * a malformed reply and a reported error both end in MensErro.
 */
#include "services/vrx/CheckResultServ.h"

#include "platform/rpc/ServerResult.h"
#include "services/vrx/MensErro.h"

rpc::Value CheckResultServ(const rpc::Value &result, bool abort, int flags)
{
    Q_UNUSED(flags);
    if (!rpc::ServerResult::isServerResult(result)) {
        MensErro(QStringLiteral("Resposta inválida do servidor de aplicação."), abort);
        return rpc::Value();
    }
    const QString error = rpc::ServerResult::errorText(result);
    if (!error.isEmpty()) {
        MensErro(error, abort);
        return rpc::Value();
    }
    return rpc::ServerResult::payload(result);
}
