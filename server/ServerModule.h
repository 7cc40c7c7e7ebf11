#pragma once

#include "platform/rpc/Dispatcher.h"
#include "server/ServerOptions.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Removes what clients that ended without cleaning up left behind: rows
// created more than `hours` hours ago, on the purge schedule's own connection.
// Returns how many it removed; throws when the database fails.
struct PurgeJob
{
    QString what; // for the log, e.g. "abandoned plans"
    std::function<int(QSqlDatabase db, int hours)> run;
};

// What a remote data module's library gives the server: its methods, the
// purge jobs of the rows it leaves behind (none for a module that keeps none)
// and its own options (none for a module that has none).
struct ServerModule
{
    // Registers the module's methods, given the server's options; called
    // after `options` read the module's own.
    std::function<void(rpc::Dispatcher &dispatcher, const ServerOptions &options)> registerMethods;
    QList<PurgeJob> purgeJobs;
    ModuleOptions options;
};
