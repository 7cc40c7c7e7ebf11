#pragma once

#include "platform/rpc/Dispatcher.h"

// Registers "Test.Echo", hosted only by krd-test-server, so that tests
// can reach every path of the wire through a real server:
//   Echo(any...)      returns its arguments as an array;
//   WriteBack(any...) writes "W" + the old text into every by-reference
//                     string argument and returns an empty string;
//   Operator()        returns the operator of the caller's session;
//   Fail(bstr)        throws std::runtime_error with that text.
// and the screen module's six method names with Answer() and Calls()
// (TestEchoScreenMethods.h).
void registerTestEcho(rpc::Dispatcher &dispatcher);
