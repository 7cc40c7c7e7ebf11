// The group of branches: its lookup on the server's list of groups, the
// change rule of the typed code and the check of that code.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TField.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/Ajusta.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TMessages.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// The groups are read from the server afresh into an empty dataset.
void prepareForReload(TClientDataSet *dataSet)
{
    if (dataSet->Active())
        dataSet->EmptyDataSet();
    else
        dataSet->CreateDataSet();
}

} // namespace

void TfrmPesqConsProd::btpGrupoBeforePesq(QObject *Sender, bool &Allow)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Allow);
    prepareForReload(cdsGrupFili);
    RemoteGetGrupFili();
}

// Writing a code that differs from the typed one runs the change rule, which
// also empties the name box; the name is therefore written last.
void TfrmPesqConsProd::btpGrupoAfterPesq(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString code = cdsGrupFiliCDGRUPFILI->AsString();
    const QString name = cdsGrupFiliNMGRUPFILI->AsString();
    medCdGrupo->SetText(code);
    edtNmGrupo->setText(name);
}

// Checking the radio buttons runs their click handlers when they were not
// checked, which empty the branch and service lists and disable the pickers.
void TfrmPesqConsProd::medCdGrupoChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    edtNmGrupo->clear();
    stListaFili.clear();
    rbtTodosFili->setChecked(true);
    rbtTodosServ->setChecked(true);
    if (cdsFiliGrup->Active())
        cdsFiliGrup->EmptyDataSet();
}

void TfrmPesqConsProd::medCdGrupoExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    Vd_GrupFili();
}

// The key width is the declared width of CDGRUPFILI, the width of the codes
// that the server lists, so that a typed "1" is found as "0000000001". The
// adjusted code is written back only when it differs: an unchanged text
// keeps the branch and service choices.
void TfrmPesqConsProd::Vd_GrupFili()
{
    if (EmptyString(medCdGrupo->Text()))
        return;
    try {
        medCdGrupo->SetText(Ajusta(medCdGrupo->Text(), cdsGrupFiliCDGRUPFILI->Size()));
        prepareForReload(cdsGrupFili);
        RemoteGetGrupFili();
        if (!cdsGrupFili->Locate(QStringLiteral("CDGRUPFILI"), { medCdGrupo->Text() }))
            MensErro(msgPadrao->Msg(QStringLiteral("grup_n_cad")), true);
        edtNmGrupo->setText(cdsGrupFiliNMGRUPFILI->AsString());
    } catch (...) {
        if (medCdGrupo->isEnabled())
            medCdGrupo->setFocus();
        throw;
    }
}
