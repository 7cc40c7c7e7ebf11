#pragma once

#include "platform/rpc/Value.h"
#include "services/vrx/vrx_export.h"

// Checks a server result, the form in which application errors travel: an
// array of two values, element 0 an error text (blank or null when all went
// well), element 1 the payload (often a data packet).
//
// On a non-blank error text it shows that text, without its surrounding
// blanks, through MensErro(text, abort); a result that is not such an array
// is an error too, shown as "Resposta inválida do servidor de aplicação.".
// With `abort` True an error therefore throws EAbort; with False it returns a
// null value after showing the message. Otherwise it returns element 1.
// No flags are defined: pass 0.
VRX_EXPORT rpc::Value CheckResultServ(const rpc::Value &result, bool abort, int flags);
