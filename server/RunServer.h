#pragma once

#include "server/ServerModule.h"

#include <QList>

// The application server's process: reads the command line (ServerOptions),
// checks the database, registers `modules` with the dispatcher, starts their
// purge jobs and serves until SIGTERM or SIGINT. Returns the exit code: 0 after
// a signal, 1 when it cannot start or stops unexpectedly, 2 for a bad command line.
int runServer(int argc, char *argv[], const QList<ServerModule> &modules);
