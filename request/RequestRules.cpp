#include "request/RequestRules.h"

#include "request/RequestCatalog.h"
#include "services/vrx/EmptyString.h"

namespace RequestRules {

namespace {

Fault fault(Field field, const char *key, bool focus = true)
{
    const QString name = QLatin1String(key);
    return Fault { field, name, RequestCatalog::text(name), focus };
}

// The date editor's own check: a text that is no date.
std::optional<Fault> invalidDate(const QString &text, const QDate &date, Field field)
{
    if (EmptyString(text) || date.isValid())
        return std::nullopt;
    return Fault { field, QString(), QStringLiteral("Data inválida."), true };
}

bool emptyList(const ConsumptionRequest::ListChoice &choice)
{
    return !choice.all && choice.selection.isEmpty();
}

std::optional<Fault> periodAndListFault(const ConsumptionRequest &request)
{
    if (auto bad = invalidDate(request.dateFromText, request.dateFrom, Field::DateFrom))
        return bad;
    if (auto bad = invalidDate(request.dateToText, request.dateTo, Field::DateTo))
        return bad;
    if (emptyList(request.branches))
        return fault(Field::Branches, "FILI_DEVE");
    if (EmptyString(request.dateFromText))
        return fault(Field::DateFrom, "DtInic_inf");
    if (EmptyString(request.dateToText))
        return fault(Field::DateTo, "DtFina_inf");
    if (request.dateTo < request.dateFrom)
        return fault(Field::None, "data_dife", false);
    if (emptyList(request.services))
        return fault(Field::Services, "SERVICO_EMP");
    if (emptyList(request.products))
        return fault(Field::Products, "PROD_INF");
    return std::nullopt;
}

std::optional<Fault> dishAndKindFault(const ConsumptionRequest &request)
{
    const QString &from = request.dishFrom;
    const QString &to = request.dishTo;
    if (EmptyString(from) && !EmptyString(to))
        return fault(Field::DishFrom, "PRATOINI");
    if (EmptyString(to) && !EmptyString(from))
        return fault(Field::DishTo, "PRATOFIN");
    // Past the two checks above both codes are blank, and pass, or neither is.
    if (!EmptyString(from) && sortsAfter(from, to))
        return fault(Field::DishFrom, "PRATO_<=");
    if (!request.menu && !request.perCapita && !request.fixed)
        return fault(Field::None, "TIPO_INF", false);
    return std::nullopt;
}

} // namespace

bool sortsAfter(const QString &left, const QString &right)
{
    return left.toUtf8() > right.toUtf8();
}

std::optional<Fault> firstFault(ConsumptionRequest request, const Lookups &lookups)
{
    if (lookups.group)
        lookups.group(request);
    if (auto bad = periodAndListFault(request))
        return bad;
    if (lookups.dish) {
        lookups.dish(Field::DishFrom);
        lookups.dish(Field::DishTo);
    }
    return dishAndKindFault(request);
}

} // namespace RequestRules
