// The branch, service and product lists of a run without a screen: the keys
// given are checked against the rows that each picker would offer, and the
// selection strings are left as the pickers leave them.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TMessages.h"

namespace {

// The rows' keys in the picker's order, "_k1_k2_", when every wanted key is
// among them (matched on `keyField` or on `otherField`, trimmed); else
// `unknownText` followed by the first key missing. An empty picker gives its
// empty text.
QString pickedKeys(TDataSource *source, const QString &keyField, const QString &otherField,
    const QStringList &wanted, const QString &unknownText, const QString &emptyText)
{
    TDataSet *rows = source->DataSet();
    if (!rows->Active())
        rows->Open();
    if (rows->IsEmpty())
        MensErro(emptyText, true);
    const int key = rows->FieldByName(keyField)->Index();
    const int other = otherField.isEmpty() ? -1 : rows->FieldByName(otherField)->Index();
    QStringList remaining = wanted;
    QString selection = QStringLiteral("_");
    for (int row = 0; row < rows->RecordCount(); ++row) {
        const QString code = rows->value(row, key).toString().trimmed();
        const QString alias = other < 0 ? QString() : rows->value(row, other).toString().trimmed();
        const qsizetype before = remaining.size();
        remaining.removeAll(code);
        if (!alias.isEmpty())
            remaining.removeAll(alias);
        if (remaining.size() < before)
            selection += code + QLatin1Char('_');
    }
    if (!remaining.isEmpty())
        MensErro(QStringLiteral("%1 (%2)").arg(unknownText, remaining.first()), true);
    return selection;
}

} // namespace

void TfrmPesqConsProd::pickBatchLists(
    const QStringList &branches, const QStringList &services, const QStringList &products)
{
    const auto text = [this](const char *key) { return msgPadrao->Msg(QLatin1String(key)); };
    if (!branches.isEmpty()) {
        openBranchPicker();
        stListaFili = pickedKeys(dtsFilialPesq__, QStringLiteral("CDFILIAL"), QString(), branches,
            text("FILI_NAO_CAD"), text("FILI_N_CAD"));
        stListaServ.clear();
    }
    if (!services.isEmpty()) {
        RemoteGetServico(MontaListaFili());
        stListaServ = pickedKeys(dtsServico__, QStringLiteral("CDCHAVE"), QString(), services,
            QStringLiteral("Serviço não cadastrado nas filiais escolhidas."), text("Serv_inf"));
    }
    if (!products.isEmpty()) {
        openProductPicker();
        stListaProd = pickedKeys(dtsPesqProduto__, QStringLiteral("CDPRODUTO"),
            QStringLiteral("CDARVPROD"), products, text("PROD_N_CAD"), text("Prod_NCad"));
    }
    showSelections();
}
