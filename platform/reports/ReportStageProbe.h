#pragma once

#include "platform/reports/ReportRunControl.h"
#include "platform/reports/krdreports_export.h"

#include <functional>

// A test's view of the stages report runs reach, so that a test acts while a
// run is at a given stage without guessing how long the stage lasts.
//
// ReportRunControl::step() calls reached() each time a run enters a new stage,
// after its progress callback has told the user (so a progress box already
// shows the stage), on the thread that runs the report. The probe may process
// events and act on the run (cancel it, close its window); the run goes on,
// or stops at its next step, when the probe returns. A probe that returns
// true has done its work and is removed.
//
// Only the test-support library installs a probe (tests/common/WorkProbe.h);
// with none installed, reached() costs one check.
class KRDREPORTS_EXPORT ReportStageProbe
{
public:
    using Probe = std::function<bool(ReportProgress::Stage)>;

    static void install(Probe probe);
    static void remove();
    static void reached(ReportProgress::Stage stage);
};
