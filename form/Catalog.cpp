// The screen's messages in msgPadrao, in their stored order.

#include "form/TfrmPesqConsProd.h"
#include "request/RequestCatalog.h"
#include "services/vrx/TMessages.h"

void TfrmPesqConsProd::buildCatalog()
{
    msgPadrao->SetLines(RequestCatalog::lines());
}
