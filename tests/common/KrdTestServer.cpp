// krd-test-server: krd-server with the module "Test.Echo" besides the hosted
// ones, so that tests reach every path of the wire through a real server.
// Built for the tests only, never installed.

#include "server/HostedModules.h"
#include "server/RunServer.h"
#include "tests/common/TestEchoModule.h"

int main(int argc, char *argv[])
{
    QList<ServerModule> modules = hostedModules();
    modules.append(ServerModule {
        [](rpc::Dispatcher &dispatcher, const ServerOptions &) { registerTestEcho(dispatcher); },
        {} });
    return runServer(argc, argv, modules);
}
