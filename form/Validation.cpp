// The whole-form validation that the output commands run before anything
// else: the request's rules (RequestRules), with the form's group and dish
// checks at their place, the first fault ending the command.

#include "form/TfrmPesqConsProd.h"
#include "platform/widgets/TMaskEdit.h"
#include "request/RequestRules.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"

#include <QRadioButton>

QWidget *TfrmPesqConsProd::controlOf(RequestRules::Field field) const
{
    using Field = RequestRules::Field;
    switch (field) {
    case Field::None:
        break;
    case Field::Group:
        return medCdGrupo;
    case Field::DateFrom:
        return depDataInic;
    case Field::DateTo:
        return depDataFina;
    case Field::Branches:
        return rbtListaFili;
    case Field::Services:
        return rbtListaServ;
    case Field::Products:
        return rbtListaProd;
    case Field::DishFrom:
        return medPratoIni;
    case Field::DishTo:
        return medPratoFin;
    }
    return nullptr;
}

// The group and dish checks focus their edit themselves, after the message;
// the control of any other fault gets the focus, when enabled, before it.
void TfrmPesqConsProd::Vd_Campos()
{
    RequestRules::Lookups lookups;
    lookups.group = [this](ConsumptionRequest &request) {
        Vd_GrupFili();
        request = requestOfForm();
    };
    lookups.dish = [this](RequestRules::Field dish) {
        Vd_Prato(dish == RequestRules::Field::DishFrom ? medPratoIni : medPratoFin);
    };
    const std::optional<RequestRules::Fault> fault
        = RequestRules::firstFault(requestOfForm(), lookups);
    if (!fault)
        return;
    QWidget *control = fault->focus ? controlOf(fault->field) : nullptr;
    if (control && control->isEnabled())
        control->setFocus();
    MensErro(fault->text, true);
}
