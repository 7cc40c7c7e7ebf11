// The request as the form's controls hold it, and the session it is read
// against.

#include "form/TfrmPesqConsProd.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TDateEditPlus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

ConsumptionRequest::Order orderOf(int itemIndex)
{
    switch (itemIndex) {
    case 0:
        return ConsumptionRequest::Order::Code;
    case 1:
        return ConsumptionRequest::Order::Alphabetical;
    default:
        return ConsumptionRequest::Order::Unset;
    }
}

} // namespace

ConsumptionRequest TfrmPesqConsProd::requestOfForm() const
{
    ConsumptionRequest request;
    request.reportName = cbbReportNames->currentText();
    request.dateFromText = depDataInic->Text();
    request.dateToText = depDataFina->Text();
    request.dateFrom = depDataInic->Date();
    request.dateTo = depDataFina->Date();
    request.groupCode = medCdGrupo->Text();
    request.groupName = edtNmGrupo->text();
    request.branches = { rbtTodosFili->isChecked(), stListaFili };
    request.services = { rbtTodosServ->isChecked(), stListaServ };
    request.products = { rbtTodosProd->isChecked(), stListaProd };
    request.dishFrom = medPratoIni->Text();
    request.dishTo = medPratoFin->Text();
    request.dishFromName = edtNmPratoIni->text();
    request.dishToName = edtNmPratoFin->text();
    request.menu = chkCardapio->isChecked();
    request.perCapita = chkPercapita->isChecked();
    request.fixed = chkFixo->isChecked();
    request.order = orderOf(rdgOrdena->ItemIndex());
    return request;
}

// As a person would set the controls: each radio button's handler runs when
// it becomes checked, so the branch choice comes before the services'.
void TfrmPesqConsProd::applyRequest(const ConsumptionRequest &request)
{
    medCdGrupo->SetText(request.groupCode);
    depDataInic->SetText(request.dateFromText);
    depDataFina->SetText(request.dateToText);
    const auto choose = [](const ConsumptionRequest::ListChoice &choice, QRadioButton *all,
                            QRadioButton *list, QString &selection) {
        (choice.all ? all : list)->setChecked(true);
        if (!choice.selection.isEmpty())
            selection = choice.selection;
    };
    choose(request.branches, rbtTodosFili, rbtListaFili, stListaFili);
    choose(request.services, rbtTodosServ, rbtListaServ, stListaServ);
    choose(request.products, rbtTodosProd, rbtListaProd, stListaProd);
    medPratoIni->SetText(request.dishFrom);
    medPratoFin->SetText(request.dishTo);
    chkCardapio->setChecked(request.menu);
    chkPercapita->setChecked(request.perCapita);
    chkFixo->setChecked(request.fixed);
    const int order = request.order == ConsumptionRequest::Order::Code ? 0
        : request.order == ConsumptionRequest::Order::Alphabetical     ? 1
                                                                       : -1;
    rdgOrdena->SetItemIndex(order);
    showSelections();
}

RequestContext TfrmPesqConsProd::requestContext() const
{
    return RequestContext { Operador(), FiliProc(), ModuFili(), DBPictObj(0), DBPictObj(1) };
}
