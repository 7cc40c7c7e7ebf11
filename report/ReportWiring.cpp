// The report dialog's parameter event, bound to the form's handler.

#include "form/TfrmPesqConsProd.h"
#include "platform/reports/TReportDesignerDialog.h"

void TfrmPesqConsProd::connectReportHandlers()
{
    rpddPadrao->BeforeGetQueryParams
        = [this](TParams &params, bool &value) { rpddPadraoBeforeGetQueryParams(params, value); };
}
