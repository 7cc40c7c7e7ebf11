#pragma once

#include "request/ConsumptionRequest.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// A set of the screen's filters saved under a name: the request, and its
// period either as the dates it holds or as a named period of RequestPeriod
// ("proxima-semana"), whose dates follow the day the set is used.
struct FilterSet
{
    QString name;
    ConsumptionRequest request;
    QString period; // a RequestPeriod name; empty: the request's own dates
    bool opening = false; // the screen opens with this set instead of its defaults

    // The request as stored, a JSON object.
    QByteArray toJson() const;
    // The set stored as `json`; nothing when it is no JSON object.
    static std::optional<FilterSet> fromJson(const QString &name, const QByteArray &json);
    // The request to apply on `processingDate`: a named period's dates from
    // that day, otherwise the dates saved.
    ConsumptionRequest requestOn(const QDate &processingDate) const;
};
