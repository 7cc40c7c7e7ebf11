#pragma once

#include "platform/rpc/RemoteDataModule.h"

// Adds to the test module "Test.Echo" the method names of the screen's
// module (GetGrupFili, GetFiliGrup, GetServico, ProConsPlan,
// ProConsPlanVisoes, DelConsPlan, DelLista), so that a screen whose connection is pointed at
// "Test.Echo" can be checked end to end through a real server:
//   - each call is recorded for the caller's operator: the method, its
//     arguments and which of them came by reference;
//   - every by-reference string argument is written back as "W" + old text;
//   - the answer is the one queued for that method with Answer(), or else the
//     method's ordinary success: a server result with an empty data packet,
//     the pair ["_0", "0"] for ProConsPlan and ProConsPlanVisoes, a blank
//     text for DelConsPlan.
// And two methods for the test itself:
//   Answer(bstr method, any value)  queues `value` as the next answer of `method`;
//   Calls()                         returns the calls recorded so far, each
//                                   [method, [arguments], [by-reference flags]],
//                                   and forgets them.
// Recordings and queued answers are kept in memory, per operator.
void addScreenEchoMethods(rpc::RemoteDataModule &module);
