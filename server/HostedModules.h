#pragma once

#include "server/ServerModule.h"

#include <QList>

// The remote data modules krd-server hosts, those of the screens in the order
// of their krd_add_screen() calls (the build writes this list).
QList<ServerModule> hostedModules();
// The modules of the screens built for the tests only (TEST_ONLY), which
// krd-test-server hosts besides.
QList<ServerModule> testHostedModules();
