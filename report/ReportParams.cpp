// The report's query parameters: before the chosen report's queries run, the
// consumption plan is requested and each parameter that the report declares
// is filled from the request (ReportParameters) and from the plan's two
// numbers.

#include "contract/PlanViews.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/data/TParams.h"
#include "request/ReportParameters.h"
#include "services/vrx/MensErro.h"

#include <QComboBox>

namespace {

// What ProConsPlan writes of the views: the plan by branch and dish.
const QStringList viewsOfProConsPlan { QLatin1String(PlanViews::rows.table) };

bool needsServiceView(const QStringList &views)
{
    return views.contains(QLatin1String(PlanViews::byService.table))
        || views.contains(QLatin1String(PlanViews::byServiceAlphabetical.table));
}

} // namespace

// ProConsPlan when the report reads no view beyond the plan by branch and
// dish; the extension with exactly the views the report reads when the
// server offers it. A server without the extension gets ProConsPlan; a
// report that reads a view ProConsPlan does not write (the plan by service,
// the alphabetical places) is refused before any plan is requested, rather
// than printed without its rows.
std::optional<QStringList> TfrmPesqConsProd::planViewsToAsk(const QStringList &views)
{
    if (views == viewsOfProConsPlan)
        return std::nullopt;
    if (!serverLacksExtension())
        return views;
    const QString report = cbbReportNames->currentText();
    if (needsServiceView(views))
        MensErro(QStringLiteral("O relatório \"%1\" lê o plano por serviço, que este servidor de "
                                "aplicação não calcula.")
                     .arg(report),
            true);
    if (views.contains(QLatin1String(PlanViews::alphabetical.table)))
        MensErro(QStringLiteral("O relatório \"%1\" em ordem alfabética lê a ordem que este "
                                "servidor de aplicação não calcula; use a ordem por código.")
                     .arg(report),
            true);
    return std::nullopt;
}

// A plan is requested at every raising, without deleting an earlier one: the
// triggers after printing, after previewing and at closing remove the last.
// When the request fails nothing is set.
void TfrmPesqConsProd::rpddPadraoBeforeGetQueryParams(TParams &params, bool &value)
{
    Q_UNUSED(value);
    const QStringList read = ReportParameters::viewsRead(requestOfForm(), params);
    const std::optional<QStringList> asked = planViewsToAsk(read);
    MontaConsPlan(stNrConsPlan,
        asked ? std::optional<QString>(asked->join(QLatin1Char(PlanViews::separator)))
              : std::nullopt);
    const ReportParameters::Plan plan { stNrConsPlan, stNrListaProd,
        asked ? *asked : viewsOfProConsPlan };
    ReportParameters::fill(params, requestOfForm(), requestContext(), plan);
    setFilterParams(params);
}
