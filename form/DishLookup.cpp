// The dish range: the lookup of the dishes of the current branch, the names
// beside the two codes and the check of one code.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TField.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TMessages.h"

#include <QLineEdit>
#include <QMetaType>

namespace {

// A cleared string parameter: SQL null that keeps its declared type.
void clearStringParam(TADOIBQuery *query, const QString &name)
{
    query->ParamByName(name).SetValue(QVariant(QMetaType::fromType<QString>()));
}

// The dish edit that an exit handler checks: its sender, or the handler's own
// edit when the sender is no mask edit.
TMaskEdit *dishEditOf(QObject *sender, TMaskEdit *own)
{
    auto *edit = qobject_cast<TMaskEdit *>(sender);
    return edit ? edit : own;
}

} // namespace

// The query is left closed: the lookup button opens it and lists every dish
// of the current branch and every standard dish.
void TfrmPesqConsProd::BtnPratoIniBeforePesq(QObject *Sender, bool &Allow)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Allow);
    qryPrato->Close();
    qryPrato->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(FiliProc());
    clearStringParam(qryPrato, QStringLiteral("P_CDPRATO"));
    qryPrato->ParamByName(QStringLiteral("P_TODOS")).SetAsString(QStringLiteral("T"));
}

// Writing the code runs the edit's change rule, which empties the name box;
// the name is therefore written last.
void TfrmPesqConsProd::BtnPratoIniAfterPesq(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString code = qryPratoCDPRATO->AsString();
    const QString name = qryPratoNMPRATO->AsString();
    medPratoIni->SetText(code);
    edtNmPratoIni->setText(name);
}

void TfrmPesqConsProd::BtnPratoFinAfterPesq(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString code = qryPratoCDPRATO->AsString();
    const QString name = qryPratoNMPRATO->AsString();
    medPratoFin->SetText(code);
    edtNmPratoFin->setText(name);
}

void TfrmPesqConsProd::medPratoIniChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    edtNmPratoIni->clear();
}

void TfrmPesqConsProd::medPratoFinChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    edtNmPratoFin->clear();
}

void TfrmPesqConsProd::medPratoIniExit(QObject *Sender)
{
    Vd_Prato(dishEditOf(Sender, medPratoIni));
}

void TfrmPesqConsProd::medPratoFinExit(QObject *Sender)
{
    Vd_Prato(dishEditOf(Sender, medPratoFin));
}

// The code is looked up as typed, not brought to any width. The name box is
// chosen by the edit's name, so only the form's two dish edits show a name.
void TfrmPesqConsProd::Vd_Prato(TMaskEdit *edit)
{
    if (EmptyString(edit->Text()))
        return;
    try {
        qryPrato->Close();
        qryPrato->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(FiliProc());
        qryPrato->ParamByName(QStringLiteral("P_CDPRATO")).SetAsString(edit->Text());
        clearStringParam(qryPrato, QStringLiteral("P_TODOS"));
        qryPrato->Open();
        if (qryPrato->IsEmpty())
            MensErro(msgPadrao->Msg(QStringLiteral("PRATO_N_CAD")), true);
        const QString name = edit->objectName();
        if (name.compare(QLatin1String("medPratoIni"), Qt::CaseInsensitive) == 0)
            edtNmPratoIni->setText(qryPratoNMPRATO->AsString());
        else if (name.compare(QLatin1String("medPratoFin"), Qt::CaseInsensitive) == 0)
            edtNmPratoFin->setText(qryPratoNMPRATO->AsString());
    } catch (...) {
        if (edit->isEnabled())
            edit->setFocus();
        throw;
    }
}
