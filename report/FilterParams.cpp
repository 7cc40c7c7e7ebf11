// The texts of the filters block that a report may print on its first page:
// what the report was asked for, in words. Each is a string parameter that
// the report declares when it shows it; a report that declares none of them
// costs nothing here.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TParams.h"
#include "platform/reports/ExistParam.h"
#include "platform/reports/ReportValueFormat.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TDateEditPlus.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSqlQuery>
#include <functional>

namespace {

// Names shown in full; a longer list shows its count and its first names.
constexpr int namesShown = 5;

QStringList keysOf(const QString &selection)
{
    return selection.split(u'_', Qt::SkipEmptyParts);
}

// One name from a local table by its key; the key itself when not found.
QString nameOf(const QString &sql, const QString &key)
{
    QSqlQuery query(SessionServices::current().database());
    query.prepare(sql);
    query.addBindValue(key);
    if (query.exec() && query.next())
        return query.value(0).toString().trimmed();
    return key;
}

// "todas" for all; the names when few; "12 filiais: A, B, C, D, E, ..." when many.
QString listText(const QString &selection, const QString &all, const QString &plural,
    const std::function<QString(const QString &)> &name)
{
    if (selection == QLatin1String("T") || selection.isEmpty())
        return all;
    const QStringList keys = keysOf(selection);
    QStringList names;
    for (qsizetype i = 0; i < keys.size() && i < namesShown; ++i)
        names.append(name(keys.at(i)));
    if (keys.size() <= namesShown)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 %2: %3, ...")
        .arg(QString::number(keys.size()), plural, names.join(QStringLiteral(", ")));
}

// Every name of a list, one a line; empty for all.
QString fullListText(const QString &selection, const std::function<QString(const QString &)> &name)
{
    if (selection == QLatin1String("T") || selection.isEmpty())
        return QString();
    QStringList names;
    for (const QString &key : keysOf(selection))
        names.append(name(key));
    return names.join(u'\n');
}

QString withPicture(const QString &code, int kind)
{
    return ReportValueFormat::format(
        code, QStringLiteral("picture:") + DBPictObj(kind).Picture(), QLocale::c());
}

// "0004 - Usina Norte (rescindida)": a branch whose contract was rescinded says so.
QString branchName(const QString &code)
{
    const bool rescinded
        = nameOf(QStringLiteral("SELECT IDCNTRRESC FROM FILIAL WHERE CDFILIAL = ?"), code)
        == QLatin1String("S");
    return code + QStringLiteral(" - ")
        + nameOf(QStringLiteral("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?"), code)
        + (rescinded ? QStringLiteral(" (rescindida)") : QString());
}

// "ALM - Almoço (filial 0001)": the service's own code, then its branch.
QString serviceName(const QString &key)
{
    return key.mid(4) + QStringLiteral(" - ")
        + nameOf(
            QStringLiteral("SELECT NMSERVICO FROM SERVICO WHERE CDFILIAL || CDSERVFILI = ?"), key)
        + QStringLiteral(" (filial ") + key.left(4) + u')';
}

QString productName(const QString &key)
{
    return nameOf(QStringLiteral("SELECT NMPRODUTO FROM PRODUTO WHERE CDPRODUTO = ?"), key);
}

// "todas" selects the rescinded branches of the operator too: they are named.
QString allBranchesText(const QString &operatorCode)
{
    QSqlQuery query(SessionServices::current().database());
    query.prepare(QStringLiteral("SELECT F.CDFILIAL FROM FILIAL F"
                                 " JOIN FILIOPER O ON O.CDFILIAL = F.CDFILIAL"
                                 " WHERE O.CDOPERADOR = ? AND F.IDCNTRRESC = 'S'"
                                 " ORDER BY F.CDFILIAL"));
    query.addBindValue(operatorCode);
    QStringList rescinded;
    if (query.exec()) {
        while (query.next())
            rescinded.append(query.value(0).toString().trimmed());
    }
    if (rescinded.isEmpty())
        return QStringLiteral("todas");
    return QStringLiteral("todas, inclusive ")
        + listText(rescinded.join(u'_'), QString(),
            rescinded.size() == 1 ? QStringLiteral("rescindida") : QStringLiteral("rescindidas"),
            &branchName);
}

} // namespace

QString TfrmPesqConsProd::filterText(const QString &name)
{
    // The weekday in the report's language, whatever the screen's is.
    const auto dated = [](TDateEditPlus *date) {
        const QDate day = date->Date();
        if (!day.isValid())
            return date->Text();
        return QStringLiteral("%1 (%2)").arg(
            date->Text(), QLocale(QLocale::Portuguese, QLocale::Brazil).dayName(day.dayOfWeek()));
    };
    if (name == QLatin1String("P_FILTRO_PERIODO"))
        return dated(depDataInic) + QStringLiteral(" a ") + dated(depDataFina);
    if (name == QLatin1String("P_FILTRO_GRUPO"))
        return EmptyString(medCdGrupo->Text())
            ? QStringLiteral("nenhum")
            : medCdGrupo->Text().trimmed() + QStringLiteral(" - ") + edtNmGrupo->text().trimmed();
    if (name == QLatin1String("P_FILTRO_FILIAIS"))
        return listText(
            MontaListaFili(), allBranchesText(Operador()), QStringLiteral("filiais"), &branchName);
    if (name == QLatin1String("P_FILTRO_SERVICOS"))
        return listText(
            stListaServ, QStringLiteral("todos"), QStringLiteral("serviços"), &serviceName);
    if (name == QLatin1String("P_FILTRO_PRODUTOS"))
        return listText(
            stListaProd, QStringLiteral("todos"), QStringLiteral("produtos"), &productName);
    // The whole lists, one name a line, for the spreadsheet's "Filtros".
    if (name == QLatin1String("P_LISTA_FILIAIS"))
        return fullListText(MontaListaFili(), &branchName);
    if (name == QLatin1String("P_LISTA_SERVICOS"))
        return fullListText(stListaServ, &serviceName);
    if (name == QLatin1String("P_LISTA_PRODUTOS"))
        return fullListText(stListaProd, &productName);
    if (name == QLatin1String("P_FILTRO_PRATOS")) {
        if (EmptyString(medPratoIni->Text()) && EmptyString(medPratoFin->Text()))
            return QStringLiteral("todos");
        const auto dish = [](TMaskEdit *code, QLineEdit *dishName) {
            const QString shown = withPicture(code->Text().trimmed(), 1);
            return dishName->text().trimmed().isEmpty()
                ? shown
                : shown + QStringLiteral(" ") + dishName->text().trimmed();
        };
        return dish(medPratoIni, edtNmPratoIni) + QStringLiteral(" a ")
            + dish(medPratoFin, edtNmPratoFin);
    }
    if (name == QLatin1String("P_FILTRO_TIPOS")) {
        QStringList kinds;
        if (chkCardapio->isChecked())
            kinds.append(QStringLiteral("Cardápio"));
        if (chkPercapita->isChecked())
            kinds.append(QStringLiteral("Per Capita"));
        if (chkFixo->isChecked())
            kinds.append(QStringLiteral("Fixo"));
        return kinds.join(QStringLiteral(", "));
    }
    if (name == QLatin1String("P_FILTRO_ORDEM"))
        return rdgOrdena->ItemIndex() == 1 ? QStringLiteral("Alfabética")
                                           : QStringLiteral("Código");
    if (name == QLatin1String("P_OPERADOR"))
        return Operador() + QStringLiteral(" - ")
            + nameOf(
                QStringLiteral("SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = ?"), Operador());
    if (name == QLatin1String("P_FILIAL_SESSAO"))
        return branchName(FiliProc());
    return QString();
}

void TfrmPesqConsProd::setFilterParams(TParams &params)
{
    for (const char *name : { "P_FILTRO_PERIODO", "P_FILTRO_GRUPO", "P_FILTRO_FILIAIS",
             "P_FILTRO_SERVICOS", "P_FILTRO_PRODUTOS", "P_FILTRO_PRATOS", "P_FILTRO_TIPOS",
             "P_FILTRO_ORDEM", "P_OPERADOR", "P_FILIAL_SESSAO", "P_LISTA_FILIAIS",
             "P_LISTA_SERVICOS", "P_LISTA_PRODUTOS" }) {
        const QString key = QLatin1String(name);
        if (ExistParam(params, key))
            params.ParamByName(key).SetAsString(filterText(key));
    }
}
