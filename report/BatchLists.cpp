// The branch, service and product lists of a run without a screen: the keys
// given are checked against the rows that each picker would offer, and the
// selection strings are left as the pickers leave them.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TMessages.h"

#include <functional>

namespace {

// Whether the row `row` of `rows` is one that the key `wanted` stands for.
using Matches = std::function<bool(const QString &wanted, TDataSet *rows, int row)>;

// The rows' keys in the picker's order, "_k1_k2_", of the rows that some
// wanted key stands for, when every wanted key stands for at least one; else
// `unknownText` followed by the first key that stands for none. An empty
// picker gives its empty text.
QString pickedKeys(TDataSource *source, const QString &keyField, const QStringList &wanted,
    const Matches &matches, const QString &unknownText, const QString &emptyText)
{
    TDataSet *rows = source->DataSet();
    if (!rows->Active())
        rows->Open();
    if (rows->IsEmpty())
        MensErro(emptyText, true);
    const int key = rows->FieldByName(keyField)->Index();
    QStringList unused = wanted;
    QString selection = QStringLiteral("_");
    for (int row = 0; row < rows->RecordCount(); ++row) {
        bool taken = false;
        for (const QString &code : wanted) {
            if (matches(code, rows, row)) {
                taken = true;
                unused.removeAll(code);
            }
        }
        if (taken)
            selection += rows->value(row, key).toString().trimmed() + QLatin1Char('_');
    }
    if (!unused.isEmpty())
        MensErro(QStringLiteral("%1 (%2)").arg(unknownText, unused.first()), true);
    return selection;
}

QString trimmedValue(TDataSet *rows, int row, const QString &field)
{
    return rows->value(row, rows->FieldByName(field)->Index()).toString().trimmed();
}

// A product by its internal code, its tree code with or without the
// picture's literals ("15.01.003"), or a group or subgroup of it by the tree
// code of an upper level ("15", "15.01"): every product under it.
Matches productMatches(const TDBPicture &picture)
{
    return [picture](const QString &wanted, TDataSet *rows, int row) {
        const QString tree = trimmedValue(rows, row, QStringLiteral("CDARVPROD"));
        if (wanted == trimmedValue(rows, row, QStringLiteral("CDPRODUTO")) || wanted == tree)
            return true;
        const QString plain = picture.Plain(wanted);
        if (plain.isEmpty())
            return false;
        if (plain == tree)
            return true;
        const int level = picture.Nivel(plain).toInt();
        const bool upperLevel = level < picture.GetTtNiveis()
            && picture.TamAcNivel(QString::number(level)) == plain.size();
        return upperLevel && tree.startsWith(plain);
    };
}

// A service by its key (branch and service, "0001ALM"), or by its service
// code alone ("ALM") at every branch that offers it.
bool serviceMatches(const QString &wanted, TDataSet *rows, int row)
{
    return wanted == trimmedValue(rows, row, QStringLiteral("CDCHAVE"))
        || wanted == trimmedValue(rows, row, QStringLiteral("CDSERVFILI"));
}

bool branchMatches(const QString &wanted, TDataSet *rows, int row)
{
    return wanted == trimmedValue(rows, row, QStringLiteral("CDFILIAL"));
}

} // namespace

void TfrmPesqConsProd::pickBatchLists(
    const QStringList &branches, const QStringList &services, const QStringList &products)
{
    const auto text = [this](const char *key) { return msgPadrao->Msg(QLatin1String(key)); };
    if (!branches.isEmpty()) {
        openBranchPicker();
        stListaFili = pickedKeys(dtsFilialPesq__, QStringLiteral("CDFILIAL"), branches,
            &branchMatches, text("FILI_NAO_CAD"), text("FILI_N_CAD"));
        stListaServ.clear();
    }
    if (!services.isEmpty()) {
        RemoteGetServico(MontaListaFili());
        stListaServ = pickedKeys(dtsServico__, QStringLiteral("CDCHAVE"), services, &serviceMatches,
            QStringLiteral("Serviço não cadastrado nas filiais escolhidas."), text("Serv_inf"));
    }
    if (!products.isEmpty()) {
        openProductPicker();
        stListaProd = pickedKeys(dtsPesqProduto__, QStringLiteral("CDPRODUTO"), products,
            productMatches(DBPictObj(0)), text("PROD_N_CAD"), text("Prod_NCad"));
    }
    showSelections();
}
