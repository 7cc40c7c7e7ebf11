#pragma once

#include "server/ServerModule.h"

// The test screen's module "KRD99001.rdmTelaTeste":
//   Saudacao(bstr operator)   "<greeting>, <operator>.", the greeting of the
//                             module's own option --tela-teste-saudacao TEXT
//                             (default "Olá"); "Operador não corresponde à
//                             sessão." for another operator than the caller's.
namespace rdmTelaTeste {

ServerModule serverModule();

} // namespace rdmTelaTeste
