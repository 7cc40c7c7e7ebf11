#pragma once

#include <QString>

// Texts of the module that its server sends and its client shows or
// recognises, in one place for both.
namespace PlanTexts {

// The answer to a plan request that was cancelled; the client shows the
// same text when it gives up the call itself.
inline QString cancelled()
{
    return QStringLiteral("Cálculo cancelado pelo usuário.");
}

// The refusal of a period longer than `maxPeriodDays` days.
inline QString periodTooLong(int maxPeriodDays)
{
    return QStringLiteral("Período deve ter no máximo %1 dias.").arg(maxPeriodDays);
}

// The refusal of an operator code that is not the session's.
inline QString wrongOperator()
{
    return QStringLiteral("Operador não corresponde à sessão.");
}

} // namespace PlanTexts
