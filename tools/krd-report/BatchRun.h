#pragma once

#include "tools/krd-report/BatchOptions.h"

// One run of krd-report: opens the database, logs the operator in as the host
// does, opens the consumption screen's form without showing it to anyone,
// sets its filters from the options and runs its save-as command to the
// output file. The form does what it does for a person: the same checks in
// the same order with the same texts, the plan request, the report's
// parameters and the plan's removal afterwards.
class BatchRun
{
public:
    enum ExitCode { Saved = 0, Refused = 1, Usage = 2 };

    explicit BatchRun(BatchOptions options);
    // Messages go to stderr; returns the process's exit code.
    int run();

private:
    int runLoggedIn(const QString &password);

    BatchOptions m_options;
};
