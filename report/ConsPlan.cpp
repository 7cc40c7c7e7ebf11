// The consumption plan that the application server computes for the report,
// and its removal after printing, after previewing and when the form closes.

#include "form/TfrmPesqConsProd.h"
#include "platform/rpc/RpcError.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TMessages.h"
#include "services/vrx/TNetConnection.h"

#include <QCheckBox>
#include <QLoggingCategory>
#include <QScopeGuard>

Q_LOGGING_CATEGORY(lcConsPlan, "krd.krd06300.consplan")

namespace {

void showBusy(const QString &caption)
{
    ActiveShowAvi(SessionServices::current().mainForm(), 1, caption);
}

// A call that did not reach the remote module or came back as a fault, as
// opposed to an error that the module answered.
bool isCallFailure(const std::exception &e)
{
    return dynamic_cast<const rpc::RpcError *>(&e) || dynamic_cast<const EConnectionError *>(&e);
}

} // namespace

// The consumption-kind code: Cardápio, Fixo, Per Capita, in that order (not
// the order of the boxes on screen), each its letter when ticked, else "X".
QString TfrmPesqConsProd::MontaTipoCons() const
{
    QString code;
    code += chkCardapio->isChecked() ? u'C' : u'X';
    code += chkFixo->isChecked() ? u'F' : u'X';
    code += chkPercapita->isChecked() ? u'P' : u'X';
    return code;
}

// Both numbers are stored before the answer is examined, so a refused
// request leaves the server's error text in `plan`. A blank plan string is
// accepted.
void TfrmPesqConsProd::MontaConsPlan(QString &plan)
{
    showBusy(msgPadrao->Msg(QStringLiteral("PREP_DADOS")));
    const auto busy = qScopeGuard(&DeactiveShowAvi);
    const QStringList answer = RemoteProConsPlan();
    plan = answer.at(0);
    stNrListaProd = answer.at(1);
    if (!EmptyString(plan) && !plan.startsWith(u'_'))
        MensErro(plan, true);
}

// DelLista runs even when DelConsPlan answered an error text, and its own
// error is the one shown when both fail.
void TfrmPesqConsProd::DelConsPlan(QString plan)
{
    showBusy(msgPadrao->Msg(QStringLiteral("pro_UpdDelConsPlanSe")));
    const auto busy = qScopeGuard(&DeactiveShowAvi);
    const QString error = RemoteDelConsPlan(plan);
    RemoteDelLista();
    if (!EmptyString(error))
        MensErro(error, true);
}

void TfrmPesqConsProd::rpddPadraoQRPAfterPrint(QObject *Sender)
{
    Q_UNUSED(Sender);
    DelConsPlan(stNrConsPlan);
}

void TfrmPesqConsProd::rpddPadraoQRPAfterPreview(QObject *Sender)
{
    Q_UNUSED(Sender);
    DelConsPlan(stNrConsPlan);
}

// Never refuses the close by itself; a failed removal keeps the form open so
// that the user may try again. Unless the server answered a plan number (a
// plan string that starts with "_") or a product list, nothing of the form's
// is on the server (a refused request leaves only the server's text), so a
// server that cannot be reached then (one that is down, say) is only logged
// and the form may close.
void TfrmPesqConsProd::FormCloseQuery(QObject *Sender, bool &CanClose)
{
    Q_UNUSED(Sender);
    Q_UNUSED(CanClose);
    try {
        DelConsPlan(stNrConsPlan);
    } catch (const std::exception &e) {
        const bool planRequested = stNrConsPlan.startsWith(u'_') || !EmptyString(stNrListaProd);
        if (planRequested || !isCallFailure(e))
            throw;
        qCWarning(lcConsPlan).noquote()
            << "no plan was requested and removing its data at close failed:"
            << QString::fromUtf8(e.what());
    }
}
