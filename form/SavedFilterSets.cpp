// "Filtros salvos" on the form: the current filters saved as a set, a set
// applied as a person would set the controls, without the branches, services
// and products the operator's pickers no longer offer.

#include "contract/SelectionString.h"
#include "form/SavedFiltersDialog.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/MessageSink.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"

#include <QComboBox>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>

namespace {

SavedFilters storeOfSession()
{
    return SavedFilters(SessionServices::current().database(), Operador());
}

// The keys in `keyField` of the rows `source` offers.
QSet<QString> offeredKeys(TDataSource *source, const QString &keyField)
{
    TDataSet *rows = source->DataSet();
    if (!rows->Active())
        rows->Open();
    QSet<QString> keys;
    const int key = rows->FieldByName(keyField)->Index();
    for (int row = 0; row < rows->RecordCount(); ++row)
        keys.insert(rows->value(row, key).toString().trimmed());
    return keys;
}

// `selection` without the keys not offered; those go to `left`.
QString offeredOnly(const QString &selection, const QSet<QString> &offered, QStringList *left)
{
    const SelectionString parsed = SelectionString::parse(selection);
    if (parsed.kind() != SelectionString::Kind::List)
        return selection;
    QStringList kept;
    for (const QString &key : parsed.keys())
        (offered.contains(key) ? kept : *left).append(key);
    return kept.isEmpty() ? QString() : SelectionString::listOf(kept).text();
}

} // namespace

FilterSet TfrmPesqConsProd::filterSetOfForm() const
{
    FilterSet set;
    set.request = requestOfForm();
    return set;
}

void TfrmPesqConsProd::sbtFiltrosClick()
{
    QPointer<SavedFiltersDialog> dialog = new SavedFiltersDialog(
        storeOfSession(), [this] { return filterSetOfForm(); }, this);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    // Without a window manager nothing gives the activation back to the form.
    window()->activateWindow();
    const QString name = dialog ? dialog->chosenName() : QString();
    delete dialog.data();
    if (chosen && !name.isEmpty())
        applySavedFilters(name);
}

void TfrmPesqConsProd::applySavedFilters(const QString &name, bool recordUse)
{
    SavedFilters store = storeOfSession();
    std::optional<FilterSet> set;
    try {
        set = store.find(name);
        if (set && recordUse)
            store.markUsed(set->name);
    } catch (const SavedFilters::Error &error) {
        MensErro(error.text(), true);
    }
    if (!set)
        MensErro(QStringLiteral("Não há filtros salvos com o nome \"%1\".").arg(name), true);
    applyFilterSet(*set);
}

void TfrmPesqConsProd::applyOpeningFilters()
{
    std::optional<FilterSet> set;
    try {
        set = storeOfSession().opening();
    } catch (const SavedFilters::Error &error) {
        MensErro(error.text(), false);
    }
    if (set)
        applySavedFilters(set->name);
}

void TfrmPesqConsProd::applyFilterSet(const FilterSet &set)
{
    const ConsumptionRequest request = set.requestOn(DataProc(FiliProc()));
    const int report = cbbReportNames->findText(request.reportName);
    if (report >= 0)
        cbbReportNames->setCurrentIndex(report);
    applyRequest(request);
    if (!EmptyString(request.groupCode))
        Vd_GrupFili();
    stListaFili = request.branches.selection;
    stListaServ = request.services.selection;
    stListaProd = request.products.selection;

    QStringList branches, services, products;
    if (!request.branches.all && !stListaFili.isEmpty()) {
        openBranchPicker();
        stListaFili = offeredOnly(
            stListaFili, offeredKeys(dtsFilialPesq__, QStringLiteral("CDFILIAL")), &branches);
    }
    if (!request.services.all && !stListaServ.isEmpty()) {
        RemoteGetServico(MontaListaFili());
        stListaServ = offeredOnly(
            stListaServ, offeredKeys(dtsServico__, QStringLiteral("CDCHAVE")), &services);
    }
    if (!request.products.all && !stListaProd.isEmpty()) {
        openProductPicker();
        stListaProd = offeredOnly(
            stListaProd, offeredKeys(dtsPesqProduto__, QStringLiteral("CDPRODUTO")), &products);
    }
    showSelections();

    QStringList left;
    if (report < 0 && !request.reportName.isEmpty())
        left << QStringLiteral("o relatório \"%1\"").arg(request.reportName);
    const auto name = [&left](const QString &what, const QStringList &keys) {
        if (!keys.isEmpty())
            left << QStringLiteral("%1 %2").arg(what, keys.join(QStringLiteral(", ")));
    };
    name(QStringLiteral("filiais"), branches);
    name(QStringLiteral("serviços"), services);
    name(QStringLiteral("produtos"), products);
    if (!left.isEmpty())
        MessageSink::tell(MessageSink::Kind::Warning,
            QStringLiteral("Os filtros \"%1\" foram aplicados sem o que você não vê mais: %2.")
                .arg(set.name, left.join(QStringLiteral("; "))));
    // The dishes' names, as leaving their fields shows them; last, as a dish
    // no longer there stops here with its own message.
    Vd_Prato(medPratoIni);
    Vd_Prato(medPratoFin);
}
