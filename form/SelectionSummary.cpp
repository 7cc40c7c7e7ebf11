// What the branch, service and product lists hold, shown on the form without
// moving any of its controls: while a filter is on "Lista", a count beside it
// ("3 filiais", "12 serviços", "1 359 produtos"), and for services and
// products the tooltips of "Lista" and of the picker button, with the first
// names picked.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "services/vrx/GroupedNumber.h"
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

// "1 produto", "1 359 produtos"; `none` for an empty list.
QString countOf(
    const QStringList &keys, const QString &none, const QString &one, const QString &many)
{
    if (keys.isEmpty())
        return none;
    return keys.size() == 1 ? one : many.arg(GroupedNumber(keys.size()));
}

// "nenhum produto", "1 produto: Arroz", "12 produtos: Arroz, Feijão, Sal…"
QString listSummary(const QStringList &keys, const QStringList &names, const QString &none,
    const QString &one, const QString &many)
{
    QString text = countOf(keys, none, one, many);
    if (!keys.isEmpty() && !names.isEmpty())
        text += QStringLiteral(": ") + names.join(QStringLiteral(", "))
            + (keys.size() > names.size() ? QStringLiteral("…") : QString());
    return text;
}

// The count beside "Lista" and the names in the tooltips, while on "Lista";
// on all ("Todas", "Todos") the option says it.
void showOnList(QRadioButton *list, QLabel *count, const QString &counted, TButtonFlat *picker,
    const QString &summary)
{
    const bool held = list->isChecked();
    count->setText(held ? counted : QString());
    list->setToolTip(held ? summary : QString());
    const QString hint = picker->Hint() + picker->HintDetail();
    picker->setToolTip(held ? hint + u'\n' + summary : hint);
}

} // namespace

void TfrmPesqConsProd::showSelections()
{
    const QStringList branches = keysOf(stListaFili);
    lblResumoFili->setText(rbtListaFili->isChecked() ? countOf(branches, QStringLiteral("nenhuma"),
                               QStringLiteral("1 filial"), QStringLiteral("%1 filiais"))
                                                     : QString());

    const QStringList services = keysOf(stListaServ);
    const QString noService = QStringLiteral("nenhum serviço");
    const QString oneService = QStringLiteral("1 serviço");
    const QString manyServices = QStringLiteral("%1 serviços");
    showOnList(rbtListaServ, lblResumoServ,
        countOf(services, QStringLiteral("nenhum"), oneService, manyServices), sbtServico,
        listSummary(services,
            firstNames(cdsServico, cdsServicoCDCHAVE, cdsServicoNMSERVICO, services), noService,
            oneService, manyServices));

    // The product box is narrow: the count on one line, the word on the next.
    const QStringList products = keysOf(stListaProd);
    const QString oneProduct = QStringLiteral("1 produto");
    const QString manyProducts = QStringLiteral("%1 produtos");
    QString productCount = countOf(products, QStringLiteral("nenhum"), oneProduct, manyProducts);
    if (const qsizetype blank = productCount.lastIndexOf(u' '); blank > 0)
        productCount[blank] = u'\n';
    showOnList(rbtListaProd, lblResumoProd, productCount, sbtProduto,
        listSummary(products,
            firstNames(qryPesqProduto->Query(), qryPesqProdutoCDPRODUTO, qryPesqProdutoNMPRODUTO,
                products),
            QStringLiteral("nenhum produto"), oneProduct, manyProducts));
    scheduleScopeLine();
}
