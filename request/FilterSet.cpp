#include "request/FilterSet.h"

#include "request/RequestPeriod.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString shownDate = QStringLiteral("dd/MM/yyyy");

QJsonObject listJson(const ConsumptionRequest::ListChoice &choice)
{
    return { { QStringLiteral("all"), choice.all },
        { QStringLiteral("selection"), choice.selection } };
}

ConsumptionRequest::ListChoice listOf(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return { object.value(QStringLiteral("all")).toBool(true),
        object.value(QStringLiteral("selection")).toString() };
}

QString orderName(ConsumptionRequest::Order order)
{
    switch (order) {
    case ConsumptionRequest::Order::Code:
        return QStringLiteral("code");
    case ConsumptionRequest::Order::Alphabetical:
        return QStringLiteral("name");
    case ConsumptionRequest::Order::Unset:
        break;
    }
    return QString();
}

ConsumptionRequest::Order orderOf(const QString &name)
{
    if (name == QLatin1String("code"))
        return ConsumptionRequest::Order::Code;
    if (name == QLatin1String("name"))
        return ConsumptionRequest::Order::Alphabetical;
    return ConsumptionRequest::Order::Unset;
}

} // namespace

QByteArray FilterSet::toJson() const
{
    QJsonObject object {
        { QStringLiteral("report"), request.reportName },
        { QStringLiteral("group"), request.groupCode },
        { QStringLiteral("branches"), listJson(request.branches) },
        { QStringLiteral("services"), listJson(request.services) },
        { QStringLiteral("products"), listJson(request.products) },
        { QStringLiteral("dishFrom"), request.dishFrom },
        { QStringLiteral("dishTo"), request.dishTo },
        { QStringLiteral("menu"), request.menu },
        { QStringLiteral("perCapita"), request.perCapita },
        { QStringLiteral("fixed"), request.fixed },
        { QStringLiteral("order"), orderName(request.order) },
    };
    if (period.isEmpty()) {
        object.insert(QStringLiteral("from"), request.dateFromText);
        object.insert(QStringLiteral("to"), request.dateToText);
    } else {
        object.insert(QStringLiteral("period"), period);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FilterSet> FilterSet::fromJson(const QString &name, const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    FilterSet set;
    set.name = name;
    ConsumptionRequest &request = set.request;
    request.reportName = object.value(QStringLiteral("report")).toString();
    request.groupCode = object.value(QStringLiteral("group")).toString();
    request.branches = listOf(object.value(QStringLiteral("branches")));
    request.services = listOf(object.value(QStringLiteral("services")));
    request.products = listOf(object.value(QStringLiteral("products")));
    request.dishFrom = object.value(QStringLiteral("dishFrom")).toString();
    request.dishTo = object.value(QStringLiteral("dishTo")).toString();
    request.menu = object.value(QStringLiteral("menu")).toBool(true);
    request.perCapita = object.value(QStringLiteral("perCapita")).toBool(true);
    request.fixed = object.value(QStringLiteral("fixed")).toBool(true);
    request.order = orderOf(object.value(QStringLiteral("order")).toString());
    const QString period = object.value(QStringLiteral("period")).toString();
    if (RequestPeriod::names().contains(period))
        set.period = period;
    request.dateFromText = object.value(QStringLiteral("from")).toString();
    request.dateToText = object.value(QStringLiteral("to")).toString();
    request.dateFrom = QDate::fromString(request.dateFromText, shownDate);
    request.dateTo = QDate::fromString(request.dateToText, shownDate);
    return set;
}

ConsumptionRequest FilterSet::requestOn(const QDate &processingDate) const
{
    ConsumptionRequest dated = request;
    if (const std::optional<RequestPeriod::Days> days = RequestPeriod::of(period, processingDate)) {
        dated.dateFrom = days->first;
        dated.dateTo = days->last;
        dated.dateFromText = days->first.toString(shownDate);
        dated.dateToText = days->last.toString(shownDate);
    }
    return dated;
}
