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
    // closed, or whose PostgreSQL server went away (a restart), is opened
    // again; while the database cannot be reached it is tried again for up
    // to `waitMs`. Throws std::runtime_error when it cannot be opened.
    static QSqlDatabase connection(const DatabaseUrl &url, int waitMs = 0);

    // True when the calling thread's connection has been lost: its
    // PostgreSQL server went away or restarted under it. Such a connection
    // still reports itself open; only the driver knows.
    static bool lost();
    // Closes and forgets the calling thread's connection (hold no copy of
    // it); the next connection() opens a new one.
    static void drop();

    // Write transactions committed on the calling thread so far
    // (WriteTransaction counts them), so that a call can tell whether it
    // wrote anything.
    static quint64 commits();
    static void countCommit();
};
