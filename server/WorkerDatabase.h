#pragma once

#include "platform/data/DatabaseUrl.h"

#include <QSqlDatabase>

// One database connection per worker thread: Qt SQL connections belong to
// the thread that opened them, and each worker serves calls one at a time.
class WorkerDatabase
{
public:
    // The calling thread's connection to `url`, opened on first use under a
    // name of its own and closed when the thread ends. A connection found
    // closed is opened again. Throws std::runtime_error when it cannot be opened.
    static QSqlDatabase connection(const DatabaseUrl &url);
};
