#include "server/ServerLog.h"

Q_LOGGING_CATEGORY(lcServer, "krd.server", QtInfoMsg)
