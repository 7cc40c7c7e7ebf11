// The output commands: each runs the whole-form validation, whose first
// failed check shows its message and abandons the command, and then the base
// form's command with the same sender. Those that open a print or file
// dialog first refuse a period that the server would not plan.

#include "form/TfrmPesqConsProd.h"
#include "request/MenuCoverage.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/MessageSink.h"
#include "services/vrx/TDateEditPlus.h"

#include <QScopeGuard>
#include <utility>

// The server's limit is asked again at each command (one cheap call): a
// server restarted with another limit is followed at once. When the call
// fails the last limit known stays.
void TfrmPesqConsProd::Vd_Periodo()
{
    if (m_extension != Extension::Absent)
        learnPeriodLimit();
    if (m_maxPeriodDays <= 0)
        return;
    const qint64 days = depDataInic->Date().daysTo(depDataFina->Date()) + 1;
    if (days <= m_maxPeriodDays)
        return;
    if (depDataFina->isEnabled())
        depDataFina->setFocus();
    MensErro(m_periodTooLong, true);
}

// Before a plan is requested: when the menus of a chosen branch end before
// the period does, the user is told so and may stop ("Não": nothing is
// requested). Without a screen the warning is given and the run goes on.
void TfrmPesqConsProd::confirmMenusCoverPeriod()
{
    const QString warning = MenuCoverage::warning(Database(), requestOfForm(), scopeBranchKeys());
    if (!warning.isEmpty() && !MessageSink::question(warning))
        throw EAbort();
}

void TfrmPesqConsProd::sbtPrintClick(QObject *Sender)
{
    Vd_Campos();
    Vd_Periodo();
    confirmMenusCoverPeriod();
    runOutputCommand([&] { TfrmDadosGerRel::sbtPrintClick(Sender); });
}

void TfrmPesqConsProd::sbtPreviewClick(QObject *Sender)
{
    Vd_Campos();
    Vd_Periodo();
    confirmMenusCoverPeriod();
    runOutputCommand([&] { TfrmDadosGerRel::sbtPreviewClick(Sender); });
}

void TfrmPesqConsProd::sbtSalvarComoClick(QObject *Sender)
{
    Vd_Campos();
    Vd_Periodo();
    confirmMenusCoverPeriod();
    runOutputCommand([&] { TfrmDadosGerRel::sbtSalvarComoClick(Sender); });
}

void TfrmPesqConsProd::sbtReportEditClick(QObject *Sender)
{
    Vd_Campos();
    runOutputCommand([&] { TfrmDadosGerRel::sbtReportEditClick(Sender); });
}

// The triggers after printing and previewing remove the plan when all went
// well; a command that failed or was stopped after its plan leaves it to
// the end of the command.
void TfrmPesqConsProd::runOutputCommand(const std::function<void()> &baseCommand)
{
    const auto removeLeftPlan = qScopeGuard([this] { removeOutstandingPlan(); });
    baseCommand();
}

// Each preview of the designer makes a plan of its own: one that was stopped
// before its after-event is removed at once, not left to the next preview.
// The live preview's plan is set aside meanwhile, and is the one removed
// when the designer ends its run.
void TfrmPesqConsProd::DesignerPreview(const std::function<void()> &preview)
{
    const QString livePlan = std::exchange(stNrConsPlan, QString());
    const QString liveList = std::exchange(stNrListaProd, QString());
    const bool liveOutstanding = std::exchange(m_planOutstanding, false);
    const auto giveBack = qScopeGuard([&] {
        stNrConsPlan = livePlan;
        stNrListaProd = liveList;
        m_planOutstanding = liveOutstanding;
    });
    runOutputCommand([&] { TfrmDadosGerRel::DesignerPreview(preview); });
}

// The live preview's plan stays until the designer ends its run; a request
// that failed or was stopped after the server made the plan removes it.
void TfrmPesqConsProd::DesignerPreviewData(const std::function<void()> &request)
{
    try {
        TfrmDadosGerRel::DesignerPreviewData(request);
    } catch (...) {
        removeOutstandingPlan();
        throw;
    }
}

void TfrmPesqConsProd::SaveReportTo(const QString &fileName)
{
    Vd_Campos();
    confirmMenusCoverPeriod();
    TfrmDadosGerRel::SaveReportTo(fileName);
}
