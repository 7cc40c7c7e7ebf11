// The form's calls on the remote data module of netPesqConsProd: each takes
// the server object afresh, passes its arguments in the contract's order and
// wire types, and raises on any failure. The module name is the connection's
// ServerName, so the same calls can be pointed at another module.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TClientDataSet.h"
#include "platform/rpc/RpcError.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/CheckResultServ.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TMessages.h"
#include "services/vrx/TNetConnection.h"

#include <QRadioButton>
#include <QScopeGuard>

namespace {

// The data packet of a server result; an error reported there abandons the call.
DataPacket packetOf(const rpc::Value &result)
{
    return CheckResultServ(result, true, 0).toPacket();
}

QString yyyymmdd(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

void TfrmPesqConsProd::RemoteGetGrupFili()
{
    const rpc::Value result = netPesqConsProd->AppServer().Call(QStringLiteral("GetGrupFili"));
    cdsGrupFili->SetData(packetOf(result));
}

// The answer is the longest period and the server's own text for a longer one.
void TfrmPesqConsProd::RemoteGetLimPeriodo()
{
    const rpc::Value result = netPesqConsProd->AppServer().Call(QStringLiteral("GetLimPeriodo"));
    const QList<rpc::Value> &limit = CheckResultServ(result, true, 0).toArray();
    if (limit.size() != 2 || limit.at(0).toInt() <= 0)
        throw rpc::TypeError(QStringLiteral("GetLimPeriodo: expected [days > 0, text]"));
    m_maxPeriodDays = limit.at(0).toInt();
    m_periodTooLong = limit.at(1).toString();
}

void TfrmPesqConsProd::RemoteGetFiliGrup()
{
    const rpc::Value result = netPesqConsProd->AppServer().Call(
        QStringLiteral("GetFiliGrup"), { medCdGrupo->Text(), QString(), "T", Operador() });
    cdsFiliGrup->SetData(packetOf(result));
}

void TfrmPesqConsProd::RemoteGetServico(const QString &branchSelection)
{
    ActiveShowAvi(
        SessionServices::current().mainForm(), 6, msgPadrao->Msg(QStringLiteral("get_cdsServico")));
    const auto busy = qScopeGuard(&DeactiveShowAvi);
    const rpc::Value result = netPesqConsProd->AppServer().Call(
        QStringLiteral("GetServico"), { TArg::RefCopy(branchSelection), Operador() });
    cdsServico->SetData(packetOf(result));
}

// Arguments 7 and 13 go as temporary copies; argument 15 is stListaServ
// itself, so a selection that the server writes back replaces it. The plan
// views go last: a plan holds only the views that its report reads.
QStringList TfrmPesqConsProd::RemoteProConsPlan(const QString &views)
{
    const QDate dataInic = depDataInic->Date();
    const QDate dataFina = depDataFina->Date();
    const bool singleBranch = ModuFili();
    const QString products = rbtTodosProd->isChecked() ? QStringLiteral("T") : stListaProd;
    const QString branches = singleBranch && rbtTodosFili->isChecked()
        ? QStringLiteral("_") + FiliProc() + QStringLiteral("_")
        : stListaFili;

    const rpc::Value result = netPesqConsProd->AppServer().Call(QStringLiteral("ProConsPlanVisoes"),
        { dataInic, dataFina, MontaTipoCons(), "P", qint32(0), "N", TArg::RefCopy(products),
            Operador(), yyyymmdd(dataInic), yyyymmdd(dataFina),
            rbtTodosFili->isChecked() && !singleBranch, medCdGrupo->Text(), TArg::RefCopy(branches),
            rbtTodosServ->isChecked(), TArg::Ref(&stListaServ), views });

    const QList<rpc::Value> &pair = result.toArray();
    if (pair.size() < 2)
        throw rpc::TypeError(
            QStringLiteral("ProConsPlanVisoes respondeu com %1 elementos em vez de 2.")
                .arg(pair.size()));
    return { pair.at(0).toString(), pair.at(1).toString() };
}

QString TfrmPesqConsProd::RemoteDelConsPlan(const QString &plan)
{
    return netPesqConsProd->AppServer()
        .Call(QStringLiteral("DelConsPlan"), { TArg::RefCopy(plan) })
        .toString();
}

// stNrListaProd itself: a number that the server writes back replaces it.
void TfrmPesqConsProd::RemoteDelLista()
{
    const rpc::Value result = netPesqConsProd->AppServer().Call(
        QStringLiteral("DelLista"), { TArg::Ref(&stNrListaProd) });
    CheckResultServ(result, true, 0);
}
