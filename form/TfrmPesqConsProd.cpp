#include "form/TfrmPesqConsProd.h"

#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"

TfrmPesqConsProd::TfrmPesqConsProd(QWidget *owner)
    : TfrmDadosGerRel(owner)
{
    buildLayout();
    buildCatalog();
    buildDataComponents();
    buildScopeLine();
    connectHandlers();
}

// Nothing is deleted by hand: the components are children of the form, and Qt deletes children
// with their parent.
TfrmPesqConsProd::~TfrmPesqConsProd() = default;

// The events whose handlers the form has. The close query needs no wiring:
// the base form's close event calls the FormCloseQuery that replaces its own.
void TfrmPesqConsProd::connectHandlers()
{
    depDataInic->OnChange = [this](QObject *sender) { depDataInicChange(sender); };
    depDataInic->OnDateChange = [this](QObject *sender) { depDataInicDateChange(sender); };
    depDataInic->OnExit = [this](QObject *sender) { depDataInicExit(sender); };
    depDataFina->OnChange = [this](QObject *sender) { depDataFinaChange(sender); };
    depDataFina->OnDateChange = [this](QObject *sender) { depDataFinaDateChange(sender); };
    depDataFina->OnExit = [this](QObject *sender) { depDataFinaExit(sender); };

    rpddPadrao->QRPAfterPrint = [this](QObject *sender) { rpddPadraoQRPAfterPrint(sender); };
    rpddPadrao->QRPAfterPreview = [this](QObject *sender) { rpddPadraoQRPAfterPreview(sender); };

    netPesqConsProd->BeforeConnect
        = [this](QObject *sender) { netPesqConsProdBeforeConnect(sender); };

    connectReportHandlers();
    connectFilterHandlers();
    connectPeriodMenu();
    connectScopeLine();
}
