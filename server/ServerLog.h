#pragma once

#include <QLoggingCategory>

// Log lines of the application server ("krd.server"; info and above by
// default, QT_LOGGING_RULES="krd.server.debug=true" for more). Never log a
// password, a session token or a request body.
Q_DECLARE_LOGGING_CATEGORY(lcServer)
// The bytes held for each request ("krd.server.memory", debug only).
Q_DECLARE_LOGGING_CATEGORY(lcServerMemory)
