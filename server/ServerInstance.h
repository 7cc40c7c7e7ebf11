#pragma once

#include <QString>

// The name of this server process among the servers on one database, such
// as "kitchen-01:4242:5f3a9c01": the host, the process id and a random part,
// so that a restarted server never passes for the one before it. At most 80
// characters (the width of the DSSERVIDOR columns).
QString serverInstanceName();

// True when `name` is the name of a server process of this host that no
// longer runs. False when it runs, belongs to another host, or is not such
// a name: only a server known to be gone is taken for gone.
bool serverInstanceGone(const QString &name);
