// The form's calls on the remote data module of netPesqConsProd: each takes
// the server object afresh, passes its arguments in the contract's order and
// wire types, and raises on any failure. The module name is the connection's
// ServerName, so the same calls can be pointed at another module. Names,
// argument order and passing are the contract's (contract/RemoteMethods.h).

#include "contract/PlanViews.h"
#include "contract/RemoteMethods.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/data/TClientDataSet.h"
#include "platform/rpc/RpcError.h"
#include "platform/widgets/TMaskEdit.h"
#include "request/PlanArguments.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/CheckResultServ.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TMessages.h"
#include "services/vrx/TNetConnection.h"
#include "shell/ContractCall.h"

#include <QRadioButton>
#include <QScopeGuard>

namespace {

// The data packet of a server result; an error reported there abandons the call.
DataPacket packetOf(const rpc::Value &result)
{
    return CheckResultServ(result, true, 0).toPacket();
}

namespace Contract = PesqConsProdContract;

QString nameOf(const Contract::Method &method)
{
    return QLatin1String(method.name);
}

} // namespace

void TfrmPesqConsProd::RemoteGetGrupFili()
{
    const rpc::Value result = netPesqConsProd->AppServer().Call(nameOf(Contract::getGrupFili()));
    cdsGrupFili->SetData(packetOf(result));
}

// The answer is the longest period and the server's own text for a longer one.
void TfrmPesqConsProd::RemoteGetLimPeriodo()
{
    const rpc::Value result = netPesqConsProd->AppServer().Call(nameOf(Contract::getLimPeriodo()));
    const QList<rpc::Value> &limit = CheckResultServ(result, true, 0).toArray();
    if (limit.size() != 2 || limit.at(0).toInt() <= 0)
        throw rpc::TypeError(QStringLiteral("GetLimPeriodo: expected [days > 0, text]"));
    m_maxPeriodDays = limit.at(0).toInt();
    m_periodTooLong = limit.at(1).toString();
}

void TfrmPesqConsProd::RemoteGetFiliGrup()
{
    const Contract::Method &method = Contract::getFiliGrup();
    const rpc::Value result = netPesqConsProd->AppServer().Call(nameOf(method),
        contractArgs(method, { medCdGrupo->Text(), QString(), QStringLiteral("T"), Operador() }));
    cdsFiliGrup->SetData(packetOf(result));
}

void TfrmPesqConsProd::RemoteGetServico(const QString &branchSelection)
{
    ActiveShowAvi(
        SessionServices::current().mainForm(), 6, msgPadrao->Msg(QStringLiteral("get_cdsServico")));
    const auto busy = qScopeGuard(&DeactiveShowAvi);
    const Contract::Method &method = Contract::getServico();
    const rpc::Value result = netPesqConsProd->AppServer().Call(
        nameOf(method), contractArgs(method, { branchSelection, Operador() }));
    cdsServico->SetData(packetOf(result));
}

// Arguments 7 and 13 go as temporary copies; argument 15 is stListaServ
// itself, so a selection that the server writes back replaces it. With
// `views` (table names, PlanViews::separator between them) the plan is asked
// of ProConsPlanVisoes, which writes only those views; without, of
// ProConsPlan.
QStringList TfrmPesqConsProd::RemoteProConsPlan(const std::optional<QString> &views)
{
    ProConsPlanArguments arguments = PlanArguments::of(requestOfForm(), requestContext());
    const bool withViews = views.has_value();
    arguments.views = views.value_or(QString());
    const Contract::Method &method
        = withViews ? Contract::proConsPlanVisoes() : Contract::proConsPlan();
    constexpr int services = 14;
    const rpc::Value result = netPesqConsProd->AppServer().Call(nameOf(method),
        contractArgs(method, arguments.values(withViews), { { services, &stListaServ } }));

    const QList<rpc::Value> &pair = result.toArray();
    if (pair.size() < 2)
        throw rpc::TypeError(QStringLiteral("%1 respondeu com %2 elementos em vez de 2.")
                                 .arg(nameOf(method))
                                 .arg(pair.size()));
    return { pair.at(0).toString(), pair.at(1).toString() };
}

QString TfrmPesqConsProd::RemoteDelConsPlan(const QString &plan)
{
    const Contract::Method &method = Contract::delConsPlan();
    return netPesqConsProd->AppServer()
        .Call(nameOf(method), contractArgs(method, { plan }))
        .toString();
}

// stNrListaProd itself: a number that the server writes back replaces it.
void TfrmPesqConsProd::RemoteDelLista()
{
    const Contract::Method &method = Contract::delLista();
    const rpc::Value result = netPesqConsProd->AppServer().Call(
        nameOf(method), contractArgs(method, { stNrListaProd }, { { 0, &stNrListaProd } }));
    CheckResultServ(result, true, 0);
}
