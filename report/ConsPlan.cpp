// The consumption plan that the application server computes for the report,
// and its removal after printing, after previewing and when the form closes.

#include "contract/PlanTexts.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/rpc/RpcError.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TMessages.h"
#include "services/vrx/TNetConnection.h"

#include <QLoggingCategory>
#include <QScopeGuard>

namespace {

Q_LOGGING_CATEGORY(lcConsPlan, "krd.krd06300.consplan")

void showBusy(const QString &caption)
{
    ActiveShowAvi(SessionServices::current().mainForm(), 1, caption);
}

bool isCancelledCall(const std::exception &e)
{
    const auto *rpcError = dynamic_cast<const rpc::RpcError *>(&e);
    return rpcError && rpcError->code() == rpc::RpcError::Cancelled;
}

// A call that did not reach the remote module or came back as a fault, as
// opposed to an error that the module answered.
bool isCallFailure(const std::exception &e)
{
    return dynamic_cast<const rpc::RpcError *>(&e) || dynamic_cast<const EConnectionError *>(&e);
}

} // namespace

// Both numbers are stored before the answer is examined, so a refused
// request leaves the server's error text in `plan`. A blank plan string is
// accepted.
//
// A request to stop that came before the plan abandons the command; one that
// came while the server computed gives the call up, and the user reads the
// server's text of a cancelled plan whichever ends the call first: the
// server's answer, or the end of the client's wait for it. A plan that the
// server finished before it heard of it is removed at once, with the same
// text. Messages show with the busy box out of sight (MessageSink::tell).
void TfrmPesqConsProd::MontaConsPlan(QString &plan, const std::optional<QString> &views)
{
    FormWork::CheckCancel();
    showBusy(msgPadrao->Msg(QStringLiteral("PREP_DADOS")));
    const auto busy = qScopeGuard(&DeactiveShowAvi);
    SetShowAviStage(tr("Calculando o consumo planejado"));
    QStringList answer;
    try {
        answer = RemoteProConsPlan(views);
    } catch (const std::exception &e) {
        if (!isCancelledCall(e))
            throw;
        MensErro(PlanTexts::cancelled(), true);
    }
    plan = answer.at(0);
    stNrListaProd = answer.at(1);
    m_planOutstanding = plan.startsWith(u'_');
    if (FormWork::Cancelled() && m_planOutstanding) {
        removeOutstandingPlan();
        MensErro(PlanTexts::cancelled(), true);
    }
    if (!EmptyString(plan) && !plan.startsWith(u'_'))
        MensErro(plan, true);
}

// DelLista runs even when DelConsPlan answered an error text, and its own
// error is the one shown when both fail.
// A request to stop the work gives up neither call: a stopped command still
// removes its plan.
void TfrmPesqConsProd::DelConsPlan(QString plan)
{
    const FormWork::Cleanup cleanup;
    showBusy(msgPadrao->Msg(QStringLiteral("pro_UpdDelConsPlanSe")));
    const auto busy = qScopeGuard(&DeactiveShowAvi);
    const QString error = RemoteDelConsPlan(plan);
    RemoteDelLista();
    if (!EmptyString(error))
        MensErro(error, true);
    if (plan == stNrConsPlan)
        m_planOutstanding = false;
}

// Quietly: it runs while a failure or a stop leaves the command, and the
// close of the form tries again.
void TfrmPesqConsProd::removeOutstandingPlan()
{
    if (!m_planOutstanding)
        return;
    try {
        DelConsPlan(stNrConsPlan);
    } catch (const std::exception &e) {
        qCWarning(lcConsPlan).noquote()
            << "plan" << stNrConsPlan << "not removed:" << QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcConsPlan).noquote() << "plan" << stNrConsPlan << "not removed";
    }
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
