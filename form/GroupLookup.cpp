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
#include <algorithm>

namespace {

// The groups are read from the server afresh into an empty dataset.
void prepareForReload(TClientDataSet *dataSet)
{
    if (dataSet->Active())
        dataSet->EmptyDataSet();
    else
        dataSet->CreateDataSet();
}

// A group code without the blanks around it and, when it is a number,
// without its leading zeros.
QString comparableGroupCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return trimmed;
    qsizetype zeros = 0;
    while (zeros < trimmed.size() - 1 && trimmed.at(zeros) == u'0')
        ++zeros;
    return trimmed.mid(zeros);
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
    showSelections();
}

void TfrmPesqConsProd::medCdGrupoExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    Vd_GrupFili();
}

// The groups are read before the typed code is brought to their width, and
// the width and fill come from the codes the server holds: a typed code
// takes the shape of the stored code it stands for (see storedGroupCode).
// A code that no group has is brought to the declared width of CDGRUPFILI.
// The code is written back only when it differs: an unchanged text keeps the
// branch and service choices.
void TfrmPesqConsProd::Vd_GrupFili()
{
    if (EmptyString(medCdGrupo->Text()))
        return;
    try {
        const QString typed = medCdGrupo->Text();
        prepareForReload(cdsGrupFili);
        try {
            RemoteGetGrupFili();
        } catch (...) {
            // Without the groups the code still leaves at the key's width.
            medCdGrupo->SetText(Ajusta(typed, cdsGrupFiliCDGRUPFILI->Size()));
            throw;
        }
        const QString stored = storedGroupCode(typed);
        medCdGrupo->SetText(
            stored.isNull() ? Ajusta(typed, cdsGrupFiliCDGRUPFILI->Size()) : stored);
        if (!cdsGrupFili->Locate(QStringLiteral("CDGRUPFILI"), { medCdGrupo->Text() }))
            MensErro(msgPadrao->Msg(QStringLiteral("grup_n_cad")), true);
        edtNmGrupo->setText(cdsGrupFiliNMGRUPFILI->AsString());
    } catch (...) {
        if (medCdGrupo->isEnabled())
            medCdGrupo->setFocus();
        throw;
    }
}

// The stored code equal to the typed one, else the one it stands for once
// the blanks around both are set aside and, when both are numbers, their
// leading zeros: "5" finds a stored "0000000005" or "5", "SUL" a stored
// "SUL" padded with blanks. Letter case stays significant. Null when no
// group of cdsGrupFili has such a code.
QString TfrmPesqConsProd::storedGroupCode(const QString &typed) const
{
    const int column = cdsGrupFiliCDGRUPFILI->Index();
    const int rows = cdsGrupFili->RecordCount();
    for (int row = 0; row < rows; ++row) {
        const QString code = cdsGrupFili->value(row, column).toString();
        if (code == typed)
            return code;
    }
    const QString wanted = comparableGroupCode(typed);
    for (int row = 0; row < rows; ++row) {
        const QString code = cdsGrupFili->value(row, column).toString();
        if (comparableGroupCode(code) == wanted)
            return code;
    }
    return QString();
}
