// The texts of the filters block that a report may print on its first page:
// what the report was asked for, in words. Each is a string parameter that
// the report declares when it shows it; a report that declares none of them
// costs nothing here.

#include "form/TfrmPesqConsProd.h"
#include "platform/data/TParams.h"
#include "platform/reports/ExistParam.h"
#include "platform/reports/ReportValueFormat.h"
#include "request/ReportParameters.h"
#include "services/vrx/EmptyString.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/SessionServices.h"

#include <QLocale>
#include <QSqlQuery>
#include <functional>

namespace {

// Names shown in full; a longer list shows its count and its first names.
constexpr int namesShown = 5;

// Empty pieces are dropped, so "_0001_0002_" gives just 0001 and 0002. A bare "T" comes back as a
// single key, which is why listText tests for it before calling here.
QStringList keysOf(const QString &selection)
{
    return selection.split(u'_', Qt::SkipEmptyParts);
}

// One name from a local table by its key; the key itself when not found.
QString nameOf(const QString &sql, const QString &key)
{
    // A statement of its own for each name, run on the session's local database. The sql must hold
    // exactly one "?" and select the name as its first column.
    QSqlQuery query(SessionServices::current().database());
    query.prepare(sql);
    query.addBindValue(key);
    // A failed query and a key without a row take the same way out, so a lookup problem leaves a
    // bare code in the text and doesn't stop the report.
    if (query.exec() && query.next())
        return query.value(0).toString().trimmed();
    return key;
}

// "todas" for all; the names when few; "12 filiais: A, B, C, D, E, ..." when many.
QString listText(const QString &selection, const QString &all, const QString &plural,
    const std::function<QString(const QString &)> &name)
{
    // Tested before the split: "T" would otherwise be looked up as if it were a key, and an empty
    // selection would print as an empty text instead of the word for all.
    if (selection == QLatin1String("T") || selection.isEmpty())
        return all;
    const QStringList keys = keysOf(selection);
    QStringList names;
    // The name function usually costs a query, so it runs for the shown names only: a selection of
    // 300 products makes five lookups, not 300.
    for (qsizetype i = 0; i < keys.size() && i < namesShown; ++i)
        names.append(name(keys.at(i)));
    if (keys.size() <= namesShown)
        return names.join(QStringLiteral(", "));
    // The three texts go in through one arg call, so a "%1" or "%2" inside a name is printed as it
    // is and not taken for a placeholder.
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

// Goes through the report's own "picture:" format, so a code gets the punctuation that a report
// field with the same picture would show. The dish filter passes kind 1, the picture that
// dishRange also uses for the query bounds.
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

// The weekday in the report's language, whatever the screen's is.
QString dated(const QString &text, const QDate &day)
{
    if (!day.isValid())
        return text;
    return QStringLiteral("%1 (%2)").arg(
        text, QLocale(QLocale::Portuguese, QLocale::Brazil).dayName(day.dayOfWeek()));
}

QString dishText(const QString &code, const QString &name)
{
    const QString shown = withPicture(code.trimmed(), 1);
    return name.trimmed().isEmpty() ? shown : shown + QStringLiteral(" ") + name.trimmed();
}

} // namespace

// The order is the one the report prints in: the form's, else the report's own.
QString TfrmPesqConsProd::filterText(
    const QString &name, const ConsumptionRequest &request, const TParams &params)
{
    if (name == QLatin1String("P_FILTRO_PERIODO"))
        return dated(request.dateFromText, request.dateFrom) + QStringLiteral(" a ")
            + dated(request.dateToText, request.dateTo);
    if (name == QLatin1String("P_FILTRO_GRUPO"))
        return EmptyString(request.groupCode)
            ? QStringLiteral("nenhum")
            : request.groupCode.trimmed() + QStringLiteral(" - ") + request.groupName.trimmed();
    if (name == QLatin1String("P_FILTRO_FILIAIS"))
        return listText(
            MontaListaFili(), allBranchesText(Operador()), QStringLiteral("filiais"), &branchName);
    if (name == QLatin1String("P_FILTRO_SERVICOS"))
        return listText(request.services.selection, QStringLiteral("todos"),
            QStringLiteral("serviços"), &serviceName);
    if (name == QLatin1String("P_FILTRO_PRODUTOS"))
        return listText(request.products.selection, QStringLiteral("todos"),
            QStringLiteral("produtos"), &productName);
    // The whole lists, one name a line, for the spreadsheet's "Filtros".
    if (name == QLatin1String("P_LISTA_FILIAIS"))
        return fullListText(MontaListaFili(), &branchName);
    if (name == QLatin1String("P_LISTA_SERVICOS"))
        return fullListText(request.services.selection, &serviceName);
    if (name == QLatin1String("P_LISTA_PRODUTOS"))
        return fullListText(request.products.selection, &productName);
    if (name == QLatin1String("P_FILTRO_PRATOS")) {
        if (EmptyString(request.dishFrom) && EmptyString(request.dishTo))
            return QStringLiteral("todos");
        return dishText(request.dishFrom, request.dishFromName) + QStringLiteral(" a ")
            + dishText(request.dishTo, request.dishToName);
    }
    if (name == QLatin1String("P_FILTRO_TIPOS")) {
        QStringList kinds;
        if (request.menu)
            kinds.append(QStringLiteral("Cardápio"));
        if (request.perCapita)
            kinds.append(QStringLiteral("Per Capita"));
        if (request.fixed)
            kinds.append(QStringLiteral("Fixo"));
        return kinds.join(QStringLiteral(", "));
    }
    if (name == QLatin1String("P_FILTRO_ORDEM"))
        return ReportParameters::order(request, params) == QLatin1String("1")
            ? QStringLiteral("Alfabética")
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
    const ConsumptionRequest request = requestOfForm();
    for (const char *name : { "P_FILTRO_PERIODO", "P_FILTRO_GRUPO", "P_FILTRO_FILIAIS",
             "P_FILTRO_SERVICOS", "P_FILTRO_PRODUTOS", "P_FILTRO_PRATOS", "P_FILTRO_TIPOS",
             "P_FILTRO_ORDEM", "P_OPERADOR", "P_FILIAL_SESSAO", "P_LISTA_FILIAIS",
             "P_LISTA_SERVICOS", "P_LISTA_PRODUTOS" }) {
        const QString key = QLatin1String(name);
        if (ExistParam(params, key))
            params.ParamByName(key).SetAsString(filterText(key, request, params));
    }
}
