// The report's query parameters: before the chosen report's queries run, the
// consumption plan is requested and each parameter that the report declares
// is filled from the filters and from the plan's two numbers.

#include "db/PlanViews.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/data/TParams.h"
#include "platform/reports/ExistParam.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/Ajusta.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/Replicate.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TDBPicture.h"
#include "services/vrx/TDateEditPlus.h"

#include <QCheckBox>

namespace {

struct DishRange
{
    QString first;
    QString last;
};

// The bounds of the menu rows' dish range, by the dish code picture. A final
// dish of an upper level stands for every dish below it, so it is extended
// with "z" to the full code length; a blank bound becomes the lowest code of
// the first level or the highest code of full length.
DishRange dishRange(const QString &firstText, const QString &lastText)
{
    const TDBPicture picture = DBPictObj(1);
    const int reached = picture.TamAcNivel(picture.Nivel(lastText));
    const int full = picture.TamAcNivel(QString::number(picture.GetTtNiveis()));
    DishRange range { firstText.trimmed(),
        lastText.trimmed() + Replicate(QStringLiteral("z"), full - reached) };
    if (EmptyString(range.first))
        range.first = Ajusta(QStringLiteral("0"), picture.TamAcNivel(QStringLiteral("1")));
    if (EmptyString(range.last))
        range.last = Ajusta(QStringLiteral("z"), full);
    return range;
}

// A parameter that the report does not declare is passed over.
void setString(TParams &params, const QString &name, const QString &value)
{
    if (ExistParam(params, name))
        params.ParamByName(name).SetAsString(value);
}

QString kindLetter(const QCheckBox *box, const QString &letter)
{
    return box->isChecked() ? letter : QStringLiteral("X");
}

} // namespace

QString TfrmPesqConsProd::reportOrder(const TParams &params) const
{
    if (rdgOrdena->ItemIndex() == 0)
        return QStringLiteral("0");
    if (rdgOrdena->ItemIndex() == 1)
        return QStringLiteral("1");
    return ExistParam(params, QStringLiteral("P_ORDENA"))
        ? params.ParamByName(QStringLiteral("P_ORDENA")).AsString()
        : QString();
}

// A plan is requested at every raising, without deleting an earlier one: the
// triggers after printing, after previewing and at closing remove the last.
// It holds the plan views that the report reads. When the request fails
// nothing is set.
void TfrmPesqConsProd::rpddPadraoBeforeGetQueryParams(TParams &params, bool &value)
{
    Q_UNUSED(value);
    const QString order = reportOrder(params);
    const QStringList views = PlanViews::viewsRead(params, order == QLatin1String("1"));
    MontaConsPlan(stNrConsPlan, views.join(QLatin1Char(PlanViews::separator)));

    setString(params, QStringLiteral("P_DTINICIAL"), depDataInic->Text());
    setString(params, QStringLiteral("P_DTFINAL"), depDataFina->Text());

    const DishRange dishes = dishRange(medPratoIni->Text(), medPratoFin->Text());
    setString(params, QStringLiteral("P_CDPRATINI"), dishes.first);
    setString(params, QStringLiteral("P_CDPRATFIN"), dishes.last);

    if (ExistParam(params, QStringLiteral("P_TAMNIV")))
        params.ParamByName(QStringLiteral("P_TAMNIV")).SetAsInteger(DBPictObj(0).GetTtNiveis());
    setString(params, QStringLiteral("P_NRLISTAPROD"), stNrListaProd);
    setString(params, QStringLiteral("P_CDRECINICIALSEL"), medPratoIni->Text());
    setString(params, QStringLiteral("P_CDRECFINALSEL"), medPratoFin->Text());
    // With no ordering chosen the report keeps its own value.
    setString(params, QStringLiteral("P_ORDENA"), order);
    setString(params, QLatin1String(PlanViews::productSummaryParameter), stNrConsPlan.mid(1));
    PlanViews::setViewParameters(params, views, stNrConsPlan.mid(1));
    setString(params, QStringLiteral("P_CARDAPIO"), kindLetter(chkCardapio, QStringLiteral("C")));
    setString(params, QStringLiteral("P_FIXO"), kindLetter(chkFixo, QStringLiteral("F")));
    setString(params, QStringLiteral("P_PERCAPITA"), kindLetter(chkPercapita, QStringLiteral("P")));
    setFilterParams(params);
}
