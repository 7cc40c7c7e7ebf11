#pragma once

#include "server/ServerModule.h"

#include <QList>

// The remote data modules krd-server hosts, in the order server/CMakeLists.txt
// names them.
QList<ServerModule> hostedModules();
