#include "platform/reports/ReportStageProbe.h"

#include <QMutex>
#include <QMutexLocker>
#include <memory>

namespace {

QMutex probeMutex;
std::shared_ptr<ReportStageProbe::Probe> installedProbe;

std::shared_ptr<ReportStageProbe::Probe> currentProbe()
{
    const QMutexLocker lock(&probeMutex);
    return installedProbe;
}

} // namespace

void ReportStageProbe::install(Probe probe)
{
    const QMutexLocker lock(&probeMutex);
    installedProbe = probe ? std::make_shared<Probe>(std::move(probe)) : nullptr;
}

void ReportStageProbe::remove()
{
    install(nullptr);
}

// The probe runs unlocked (it may re-enter the event loop and start or end
// runs); it is removed after its work only if no other was installed meanwhile.
void ReportStageProbe::reached(ReportProgress::Stage stage)
{
    const std::shared_ptr<Probe> probe = currentProbe();
    if (!probe || !(*probe)(stage))
        return;
    const QMutexLocker lock(&probeMutex);
    if (installedProbe == probe)
        installedProbe = nullptr;
}
