// The output commands: each runs the whole-form validation, whose first
// failed check shows its message and abandons the command, and then the base
// form's command with the same sender.

#include "form/TfrmPesqConsProd.h"

void TfrmPesqConsProd::sbtPrintClick(QObject *Sender)
{
    Vd_Campos();
    TfrmDadosGerRel::sbtPrintClick(Sender);
}

void TfrmPesqConsProd::sbtPreviewClick(QObject *Sender)
{
    Vd_Campos();
    TfrmDadosGerRel::sbtPreviewClick(Sender);
}

void TfrmPesqConsProd::sbtSalvarComoClick(QObject *Sender)
{
    Vd_Campos();
    TfrmDadosGerRel::sbtSalvarComoClick(Sender);
}

void TfrmPesqConsProd::sbtReportEditClick(QObject *Sender)
{
    Vd_Campos();
    TfrmDadosGerRel::sbtReportEditClick(Sender);
}
