/*
 * Defines both logging categories, with info as the lowest level enabled by default.
 */
#include "server/ServerLog.h"

Q_LOGGING_CATEGORY(lcServer, "krd.server", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServerMemory, "krd.server.memory", QtInfoMsg)
