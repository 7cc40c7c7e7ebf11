#pragma once

#include "platform/reports/krdreports_export.h"

#include <QLocale>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// Texts of a report with expressions in braces:
//   {NAME}          a value by name (built-ins, parameters, fields; see ReportLayout)
//   {NAME:FORMAT}   the value under a ReportValueFormat format ("{QTCONSUMO:#,##0.00}")
//   {{              a literal "{" ("}}" likewise)
// A name the resolver does not know is left in the text as written.
class KRDREPORTS_EXPORT ReportExpression
{
public:
    using Resolver = std::function<std::optional<QVariant>(const QString &name)>;

    static QString evaluate(const QString &text, const Resolver &resolve, const QLocale &locale);
    // The names a text refers to, in order (with repetitions).
    static QStringList names(const QString &text);
};
