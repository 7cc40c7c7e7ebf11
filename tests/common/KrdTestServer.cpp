// krd-test-server: krd-server with the module "Test.Echo" besides the hosted
// ones, so that tests reach every path of
// the wire through a real server. With --base-methods-only (among the server's own options) the
// screen's module offers only its six methods, as a server without our extension. Built for the
// tests only, never installed.

#include "server/HostedModules.h"
#include "server/RunServer.h"
#include "server/rdmPesqConsProd/RdmPesqConsProd.h"
#include "tests/common/TestEchoModule.h"

#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    std::vector<char *> arguments;
    bool baseOnly = false;
    bool testScreens = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--base-methods-only") == 0)
            baseOnly = true;
        else if (i > 0 && std::strcmp(argv[i], "--test-screens") == 0)
            testScreens = true;
        else
            arguments.push_back(argv[i]);
    }
    QList<ServerModule> modules
        = baseOnly ? QList<ServerModule> { rdmPesqConsProd::baseServerModule() } : hostedModules();
    if (testScreens)
        modules.append(testHostedModules());
    modules.append(ServerModule {
        [](rpc::Dispatcher &dispatcher, const ServerOptions &) { registerTestEcho(dispatcher); },
        {}, {} });
    arguments.push_back(nullptr);
    return runServer(int(arguments.size()) - 1, arguments.data(), modules);
}
