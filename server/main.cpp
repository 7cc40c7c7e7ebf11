// krd-server: the application server. See ServerOptions for its command line.

#include "server/HostedModules.h"
#include "server/RunServer.h"

int main(int argc, char *argv[])
{
    return runServer(argc, argv, hostedModules());
}
