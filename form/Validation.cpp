// The whole-form validation that the output commands run before anything
// else: the checks in a fixed order, the first fault ending the command.

#include "form/TfrmPesqConsProd.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TMessages.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

// The control gets the focus, when enabled, before the message is shown.
void failAt(QWidget *control, const QString &message)
{
    if (control && control->isEnabled())
        control->setFocus();
    MensErro(message, true);
}

// Ordinal comparison of the bytes, letter case significant; a prefix sorts first.
bool sortsAfter(const QString &left, const QString &right)
{
    return left.toUtf8() > right.toUtf8();
}

} // namespace

// The group and dish checks focus their edit themselves, after the message.
void TfrmPesqConsProd::Vd_Campos()
{
    const auto message = [this](const char *key) { return msgPadrao->Msg(QLatin1String(key)); };

    Vd_GrupFili();
    depDataInic->CheckValidDate();
    depDataFina->CheckValidDate();
    if (rbtListaFili->isChecked() && stListaFili.isEmpty())
        failAt(rbtListaFili, message("FILI_DEVE"));
    if (EmptyString(depDataInic->Text()))
        failAt(depDataInic, message("DtInic_inf"));
    if (EmptyString(depDataFina->Text()))
        failAt(depDataFina, message("DtFina_inf"));
    if (depDataFina->Date() < depDataInic->Date())
        failAt(nullptr, message("data_dife"));
    if (rbtListaServ->isChecked() && stListaServ.isEmpty())
        failAt(rbtListaServ, message("SERVICO_EMP"));
    if (rbtListaProd->isChecked() && stListaProd.isEmpty())
        failAt(rbtListaProd, message("PROD_INF"));
    Vd_Prato(medPratoIni);
    Vd_Prato(medPratoFin);

    const QString dishFrom = medPratoIni->Text();
    const QString dishTo = medPratoFin->Text();
    if (EmptyString(dishFrom) && !EmptyString(dishTo))
        failAt(medPratoIni, message("PRATOINI"));
    if (EmptyString(dishTo) && !EmptyString(dishFrom))
        failAt(medPratoFin, message("PRATOFIN"));
    // Past the two checks above both codes are blank, and pass, or neither is.
    if (!EmptyString(dishFrom) && sortsAfter(dishFrom, dishTo))
        failAt(medPratoIni, message("PRATO_<="));
    if (!chkCardapio->isChecked() && !chkPercapita->isChecked() && !chkFixo->isChecked())
        failAt(nullptr, message("TIPO_INF"));
}
