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
//   {NAME?THEN|ELSE} THEN when the value is neither null nor blank, else ELSE
//                   (either may hold expressions, and "|ELSE" may be left out;
//                   inside them a brace always opens or closes one)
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
