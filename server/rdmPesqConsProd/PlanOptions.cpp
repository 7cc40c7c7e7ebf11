#include "server/rdmPesqConsProd/PlanOptions.h"

#include <QCommandLineParser>

namespace {

const QString maxPeriodDays = QStringLiteral("max-period-days");
const QString testPlanDelay = QStringLiteral("test-plan-delay-ms");
const QString testPlanPauses = QStringLiteral("test-plan-pauses");

void addPlanOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        { maxPeriodDays,
            QStringLiteral("The longest period, in days, that a consumption plan may cover "
                           "(default 366)."),
            QStringLiteral("N") },
        { testPlanDelay,
            QStringLiteral("Each consumption plan waits this long after reading its inputs "
                           "and again before committing what it wrote, so that a test can "
                           "cancel it in either step (for tests only; default 0)."),
            QStringLiteral("MS") },
        { testPlanPauses,
            QStringLiteral("Each consumption plan stops after reading its inputs and again "
                           "before committing what it wrote, logs \"test pause: plan stands at "
                           "read\" or \"... at written\", and goes on when it is cancelled or "
                           "the server receives SIGUSR1 (for tests only).") },
    });
}

} // namespace

ModuleOptions planOptions(const std::shared_ptr<ModuleSettings> &settings)
{
    Q_ASSERT(settings);
    const auto read = [settings](const QCommandLineParser &parser, QString *error) {
        qint64 days = settings->maxPeriodDays;
        qint64 delay = settings->testPlanDelayMs;
        if (!ServerOptions::readNumber(parser, maxPeriodDays, 1, 36600, &days, error)
            || !ServerOptions::readNumber(parser, testPlanDelay, 0, 600000, &delay, error))
            return false;
        settings->maxPeriodDays = int(days);
        settings->testPlanDelayMs = int(delay);
        settings->testPlanPauses = parser.isSet(testPlanPauses);
        return true;
    };
    return ModuleOptions { &addPlanOptions, read };
}
