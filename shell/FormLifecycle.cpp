// Creation, activation and closing of the form, and its server connection.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TField.h"
#include "platform/rpc/RpcError.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/BusyAnimation.h"
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/SetChildEnabled.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "shell/Cli_krd06300.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QScopeGuard>

namespace {
Q_LOGGING_CATEGORY(lcFormLifecycle, "krd.krd06300.lifecycle")
} // namespace

void TfrmPesqConsProd::FormCreate(QObject *Sender)
{
    TfrmDadosGerRel::FormCreate(Sender);
    boPrimAtiv = true;
    stListaServ.clear();
    if (ModuFili()) {
        SetChildEnabled(panGrupo, false);
        lblfilial->setEnabled(false);
        rbtTodosFili->setEnabled(false);
        rbtListaFili->setEnabled(false);
        cdsServicoNOMEFILIAL->SetVisible(false);
    }
}

// Later activations only repaint. A failure before boPrimAtiv is cleared
// leaves it true, so the next activation runs the whole sequence again. An
// activation that arrives while the first one waits for the server (the
// connection's wait delivers window events) only repaints too.
void TfrmPesqConsProd::FormActivate(QObject *Sender)
{
    repaint();
    if (!boPrimAtiv || m_activating)
        return;
    m_activating = true;
    const auto activated = qScopeGuard([this] { m_activating = false; });

    {
        ActiveShowAvi(SessionServices::current().mainForm(), 0, QString());
        const auto busy = qScopeGuard(&DeactiveShowAvi);
        // With ThrowException false a failed attempt returns quietly; the
        // outcome is not tested.
        netPesqConsProd->Open();
    }
    learnPeriodLimit();

    qryPesqProdutoCDARVPROD->SetEditMask(DBPict(0));
    const QString dishMask = DBPict(1);
    qryPratoCDPRATO->SetEditMask(dishMask);
    medPratoIni->SetEditMask(dishMask);
    medPratoFin->SetEditMask(dishMask);

    depDataInic->SetDate(DataProc(FiliProc()));
    depDataFina->SetDate(depDataInic->Date());

    setWeekday(depDataInic, edtDataInic);
    edtDataFina->setText(edtDataInic->text());

    boPrimAtiv = false;
    AtualizaLocalCache({ QStringLiteral("FILIAL"), QStringLiteral("SERVICO") });
    TfrmDadosGerRel::FormActivate(Sender);
    // The operator's set to open with replaces the defaults on the screen (a
    // run without a screen states its own filters); a failure to apply it
    // leaves the defaults and the form open.
    if (isVisible())
        vrx::guard([this] { applyOpeningFilters(); });
}

void TfrmPesqConsProd::FormClose(QObject *Sender, TCloseAction &Action)
{
    while (netPesqConsProd->Connected())
        netPesqConsProd->Close();
    boIdCriado = false;
    TfrmDadosGerRel::FormClose(Sender, Action);
}

// The server's limit is only an early warning: without it the server still
// refuses a longer period when the plan is asked for. It is an extension
// method: a server that does not know it offers only the six methods.
void TfrmPesqConsProd::learnPeriodLimit()
{
    if (!netPesqConsProd->Connected())
        return;
    try {
        RemoteGetLimPeriodo();
        m_extension = Extension::Offered;
    } catch (const std::exception &e) {
        const auto *rpcError = dynamic_cast<const rpc::RpcError *>(&e);
        if (rpcError && rpcError->code() == rpc::RpcError::MethodNotFound) {
            m_extension = Extension::Absent;
            qCInfo(lcFormLifecycle) << "the server offers the six methods only";
            return;
        }
        qCWarning(lcFormLifecycle).noquote()
            << "the longest period of a plan is not known:" << QString::fromUtf8(e.what());
    }
}

bool TfrmPesqConsProd::serverLacksExtension()
{
    if (m_extension == Extension::Unknown)
        learnPeriodLimit();
    return m_extension == Extension::Absent;
}

// Host and port are read at every attempt, never kept from the form's
// creation; what the server offers is learned anew for each connection.
void TfrmPesqConsProd::netPesqConsProdBeforeConnect(QObject *Sender)
{
    Q_UNUSED(Sender);
    m_extension = Extension::Unknown;
    netPesqConsProd->SetHost(WebURL());
    netPesqConsProd->SetPort(WebPort());
}
