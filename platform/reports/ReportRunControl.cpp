#include "platform/reports/ReportRunControl.h"

#include "platform/reports/ReportStageProbe.h"

namespace {

constexpr qint64 reportEveryMs = 50;

} // namespace

QString ReportProgress::stageText(Stage stage)
{
    switch (stage) {
    case Stage::Reading:
        return QStringLiteral("Lendo os dados do relatório");
    case Stage::Layout:
        return QStringLiteral("Montando as páginas");
    case Stage::Writing:
        // Shares the return after the switch, which keeps every path returning a text.
        break;
    case Stage::Shown:
        return QString();
    }
    return QStringLiteral("Gerando o arquivo");
}

ReportCancelled::ReportCancelled()
    : ReportError(QStringLiteral("A geração do relatório foi cancelada."))
{ }

ReportRunControl::ReportRunControl()
    : m_cancelled(std::make_shared<std::atomic_bool>(false))
{ }

void ReportRunControl::step(ReportProgress::Stage stage, qint64 done, qint64 total)
{
    if (isCancelled())
        throw ReportCancelled();
    // Outputs that lay out while they write step through earlier stages
    // too; the box shows the latest stage reached.
    if (m_reported && stage < m_lastStage)
        return;
    const bool newStage = !m_reported || stage != m_lastStage;
    if (!newStage && m_sinceReport.elapsed() < reportEveryMs)
        return;
    m_reported = true;
    m_lastStage = stage;
    m_lastDone = done;
    m_lastTotal = total;
    m_sinceReport.start();
    if (m_callback)
        m_callback(ReportProgress { stage, done, total });
    if (newStage)
        ReportStageProbe::reached(stage);
    if (isCancelled())
        throw ReportCancelled();
}

void ReportRunControl::waiting()
{
    if (isCancelled())
        throw ReportCancelled();
    if (!m_callback || !m_reported || m_lastStage == ReportProgress::Stage::Shown
        || m_sinceReport.elapsed() < reportEveryMs)
        return;
    m_sinceReport.start();
    m_callback(ReportProgress { m_lastStage, m_lastDone, m_lastTotal });
    if (isCancelled())
        throw ReportCancelled();
}
