#pragma once

#include <QString>

// A secret handed to the process in an environment variable, taken out of it
// for good: the variable is removed, and the bytes of its "NAME=value" text
// are overwritten where they lie, so that neither a child process nor a
// reader of /proc/PID/environ sees them afterwards. Returns false (and
// leaves `value` alone) when the variable is not set.
bool takeEnvironmentSecret(const char *name, QString *value);
