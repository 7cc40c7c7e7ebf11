// What the branch, service and product lists hold, shown on the form without
// moving any of its controls: a short text right of the branch picker, and
// for services and products the tooltips of "Lista" and of the picker button,
// with the first names picked.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "services/vrx/TButtonFlat.h"

#include <QLabel>
#include <QRadioButton>
#include <QSet>

namespace {

constexpr int namesShown = 3;

QStringList keysOf(const QString &selection)
{
    return selection.split(u'_', Qt::SkipEmptyParts);
}

// The names of the first rows of `rows` whose key is in `keys`.
QStringList firstNames(
    const TDataSet *rows, const TField *key, const TField *name, const QStringList &keys)
{
    QStringList names;
    if (!rows->Active())
        return names;
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    for (int row = 0; row < rows->RecordCount() && names.size() < namesShown; ++row) {
        if (wanted.contains(rows->value(row, key->Index()).toString().trimmed()))
            names.append(rows->value(row, name->Index()).toString().trimmed());
    }
    return names;
}

// "nenhum produto", "1 produto: Arroz", "12 produtos: Arroz, Feijão, Sal…"
QString listSummary(const QStringList &keys, const QStringList &names, const QString &none,
    const QString &one, const QString &many)
{
    if (keys.isEmpty())
        return none;
    QString text = keys.size() == 1 ? one : many.arg(keys.size());
    if (!names.isEmpty())
        text += QStringLiteral(": ") + names.join(QStringLiteral(", "))
            + (keys.size() > names.size() ? QStringLiteral("…") : QString());
    return text;
}

void showOnList(QRadioButton *list, TButtonFlat *picker, const QString &summary)
{
    const bool held = list->isChecked();
    list->setToolTip(held ? summary : QString());
    picker->setToolTip(held ? picker->Hint() + u'\n' + summary : picker->Hint());
}

} // namespace

void TfrmPesqConsProd::showSelections()
{
    const QStringList branches = keysOf(stListaFili);
    if (!rbtListaFili->isChecked())
        lblResumoFili->clear(); // "Todas" says it
    else if (branches.isEmpty())
        lblResumoFili->setText(QStringLiteral("nenhuma"));
    else if (branches.size() == 1)
        lblResumoFili->setText(QStringLiteral("1 filial"));
    else
        lblResumoFili->setText(QStringLiteral("%1 filiais").arg(branches.size()));

    const QStringList services = keysOf(stListaServ);
    showOnList(rbtListaServ, sbtServico,
        listSummary(services,
            firstNames(cdsServico, cdsServicoCDCHAVE, cdsServicoNMSERVICO, services),
            QStringLiteral("nenhum serviço"), QStringLiteral("1 serviço"),
            QStringLiteral("%1 serviços")));

    const QStringList products = keysOf(stListaProd);
    showOnList(rbtListaProd, sbtProduto,
        listSummary(products,
            firstNames(qryPesqProduto->Query(), qryPesqProdutoCDPRODUTO, qryPesqProdutoNMPRODUTO,
                products),
            QStringLiteral("nenhum produto"), QStringLiteral("1 produto"),
            QStringLiteral("%1 produtos")));
}
