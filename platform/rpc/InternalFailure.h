#pragma once

#include "platform/rpc/krdrpc_export.h"

#include <QString>

namespace rpc {

// What a caller is told of a fault inside the server (a driver error, a bug):
// never the details, which go to the server's log in full on one line with
// the same correlation id as the text the caller reads. A database that ran
// out of space is told as such, since the operator can act on it.
//
// `where` names the call ("KRD06300.rdmPesqConsProd.ProConsPlan from
// 10.0.0.7"), `details` the fault as the code saw it.
KRDRPC_EXPORT QString reportInternalFailure(const QString &where, const QString &details);

// "Falha no servidor de aplicação (ocorrência ID). Detalhes no registro do servidor."
KRDRPC_EXPORT QString internalFailureText(const QString &correlationId);
KRDRPC_EXPORT QString diskFullText(); // "Sem espaço no servidor de banco de dados."

} // namespace rpc
