// The output commands: each runs the whole-form validation, whose first
// failed check shows its message and abandons the command, and then the base
// form's command with the same sender. Those that open a print or file
// dialog first refuse a period that the server would not plan.

#include "form/TfrmPesqConsProd.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"

void TfrmPesqConsProd::Vd_Periodo()
{
    if (m_maxPeriodDays <= 0)
        return;
    const qint64 days = depDataInic->Date().daysTo(depDataFina->Date()) + 1;
    if (days <= m_maxPeriodDays)
        return;
    if (depDataFina->isEnabled())
        depDataFina->setFocus();
    MensErro(m_periodTooLong, true);
}

void TfrmPesqConsProd::sbtPrintClick(QObject *Sender)
{
    Vd_Campos();
    Vd_Periodo();
    TfrmDadosGerRel::sbtPrintClick(Sender);
}

void TfrmPesqConsProd::sbtPreviewClick(QObject *Sender)
{
    Vd_Campos();
    Vd_Periodo();
    TfrmDadosGerRel::sbtPreviewClick(Sender);
}

void TfrmPesqConsProd::sbtSalvarComoClick(QObject *Sender)
{
    Vd_Campos();
    Vd_Periodo();
    TfrmDadosGerRel::sbtSalvarComoClick(Sender);
}

void TfrmPesqConsProd::sbtReportEditClick(QObject *Sender)
{
    Vd_Campos();
    TfrmDadosGerRel::sbtReportEditClick(Sender);
}

void TfrmPesqConsProd::SaveReportTo(const QString &fileName)
{
    Vd_Campos();
    TfrmDadosGerRel::SaveReportTo(fileName);
}
