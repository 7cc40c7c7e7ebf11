// The all-or-list filters of branches, services and products: their radio
// buttons, picker buttons and picker keys, and the branch choice as one
// selection string for the service picker.
//
// A selection string is empty (nothing picked), "T" (all) or "_" followed by
// each key and "_". The services offered depend on the branches, so every
// change of the branch choice empties the service selection.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/KeyPressed.h"
#include "services/vrx/PesquisaArvoreMsg.h"
#include "services/vrx/PesquisaListaMsg.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TMessages.h"

#include <QMetaType>
#include <QRadioButton>
#include <QScopeGuard>

namespace {

constexpr quint16 vkF6 = 117;
constexpr quint16 vkF9 = 120;

bool opensPicker(quint16 key)
{
    return key == vkF6 || key == vkF9;
}

// The picker reads KeyPressed when it opens; a request that fails before
// (a remote call, a query) must not leave the key for the next picker.
template <typename Open> void openPickerByKey(quint16 key, Open open)
{
    KeyPressed = key;
    const auto reset = qScopeGuard([] { KeyPressed = 0; });
    open();
}

QString branchList(const QString &branch)
{
    return QLatin1Char('_') + branch + QLatin1Char('_');
}

} // namespace

QString TfrmPesqConsProd::MontaListaFili()
{
    if (ModuFili())
        return branchList(FiliProc());
    if (!rbtTodosFili->isChecked())
        return stListaFili;
    if (EmptyString(medCdGrupo->Text()))
        return QStringLiteral("T");

    // The branches of the typed group stay in cdsFiliGrup until the group changes.
    if (cdsFiliGrup->IsEmpty())
        RemoteGetFiliGrup();
    QString list = QStringLiteral("_");
    const int code = cdsFiliGrupCDFILIAL->Index();
    for (int row = 0; row < cdsFiliGrup->RecordCount(); ++row)
        list += cdsFiliGrup->value(row, code).toString() + QLatin1Char('_');
    return list;
}

// Checking "Todos" of the services runs their click handler when they were
// on "Lista", which disables their picker.
void TfrmPesqConsProd::rbtTodosFiliClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    sbtFilial->setEnabled(rbtListaFili->isChecked());
    stListaServ.clear();
    stListaFili.clear();
    rbtTodosServ->setChecked(true);
    showSelections();
}

void TfrmPesqConsProd::rbtListaFiliClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    sbtFilial->setEnabled(rbtListaFili->isChecked());
    stListaServ.clear();
    rbtTodosServ->setChecked(true);
    showSelections();
}

void TfrmPesqConsProd::rbtListaServClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    sbtServico->setEnabled(rbtListaServ->isChecked());
    stListaServ.clear();
    showSelections();
}

void TfrmPesqConsProd::rbtTodosProdClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    sbtProduto->setEnabled(rbtListaProd->isChecked());
    stListaProd.clear();
    showSelections();
}

void TfrmPesqConsProd::rbtListaProdClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    sbtProduto->setEnabled(rbtListaProd->isChecked());
    showSelections();
}

void TfrmPesqConsProd::rbtListaFiliKeyDown(
    QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Shift);
    if (!opensPicker(Key))
        return;
    openPickerByKey(Key, [this] { sbtFilialClick(sbtFilial); });
}

void TfrmPesqConsProd::rbtListaServKeyDown(
    QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Shift);
    if (!opensPicker(Key))
        return;
    openPickerByKey(Key, [this] { sbtServicoClick(sbtServico); });
}

void TfrmPesqConsProd::rbtListaProdKeyDown(
    QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Shift);
    if (!opensPicker(Key))
        return;
    openPickerByKey(Key, [this] { sbtProdutoClick(sbtProduto); });
}

// Without a group the picker offers the operator's branches from the local
// query; with one, the group's branches, asked of the server at every opening.
// A failed call ends the handler before the data source is re-pointed.
void TfrmPesqConsProd::sbtFilialClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    openBranchPicker();
    const QString texts = msgPadrao->Msg(QStringLiteral("FILIAL")) + QLatin1Char('|')
        + msgPadrao->Msg(QStringLiteral("FILI_N_CAD"));
    if (PesquisaListaMsg(dtsFilialPesq__, QStringLiteral("CDFILIAL"), texts, false, stListaFili))
        stListaServ.clear();
    showSelections();
}

void TfrmPesqConsProd::openBranchPicker()
{
    if (EmptyString(medCdGrupo->Text())) {
        dtsFilialPesq__->SetDataSet(nullptr);
        qryFilialPesq->SetDataSource(dtsFilialPesq__);
        qryFilialPesq->Close();
        qryFilialPesq->ParamByName(QStringLiteral("P_CDOPERADOR")).SetAsString(Operador());
        qryFilialPesq->ParamByName(QStringLiteral("P_CDFILIAL"))
            .SetValue(QVariant(QMetaType::fromType<QString>()));
        qryFilialPesq->ParamByName(QStringLiteral("P_TCDFILIAL")).SetAsString(QStringLiteral("T"));
        qryFilialPesq->Open();
    } else {
        RemoteGetFiliGrup();
        qryFilialPesq->SetDataSource(nullptr);
        dtsFilialPesq__->SetDataSet(cdsFiliGrup);
    }
}

// The busy animation of the service request is removed by the request itself,
// also when it fails; no picker opens then.
void TfrmPesqConsProd::sbtServicoClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    RemoteGetServico(MontaListaFili());
    const QString texts = msgPadrao->Msg(QStringLiteral("SERV")) + QLatin1Char('|')
        + msgPadrao->Msg(QStringLiteral("Serv_inf"));
    PesquisaListaMsg(dtsServico__, QStringLiteral("CDCHAVE"), texts, false, stListaServ);
    showSelections();
}

// Only products at the last level of the product code picture can be chosen;
// they are shown under their groups and subgroups.
void TfrmPesqConsProd::sbtProdutoClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    openProductPicker();
    qryGrupProduto->Close();
    qryGrupProduto->ParamByName(QStringLiteral("P_CDNVPRODUTO"))
        .SetAsInteger(DBPictObj(0).GetTtNiveis());
    qryGrupProduto->Open();
    const QString texts = msgPadrao->Msg(QStringLiteral("Prod")) + QLatin1Char('|')
        + msgPadrao->Msg(QStringLiteral("Prod_NCad"));
    PesquisaArvoreMsg(dtsPesqProduto__, QStringLiteral("CDPRODUTO"), QStringLiteral("CDARVPROD"),
        qryGrupProduto->Query(), texts, stListaProd);
    showSelections();
}

void TfrmPesqConsProd::openProductPicker()
{
    qryPesqProduto->Close();
    qryPesqProduto->ParamByName(QStringLiteral("P_CDNVPRODUTO"))
        .SetAsInteger(DBPictObj(0).GetTtNiveis());
    qryPesqProduto->Open();
}
