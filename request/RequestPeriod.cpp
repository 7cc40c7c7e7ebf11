#include "request/RequestPeriod.h"

namespace RequestPeriod {

namespace {

Days weekOf(const QDate &day)
{
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return { monday, monday.addDays(6) };
}

Days monthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return { first, first.addMonths(1).addDays(-1) };
}

} // namespace

QStringList names()
{
    return { QStringLiteral("hoje"), QStringLiteral("amanha"), QStringLiteral("semana"),
        QStringLiteral("proxima-semana"), QStringLiteral("mes"), QStringLiteral("proximo-mes") };
}

QString label(const QString &name)
{
    static const QStringList labels { QStringLiteral("Hoje"), QStringLiteral("Amanhã"),
        QStringLiteral("Esta semana"), QStringLiteral("Próxima semana"), QStringLiteral("Este mês"),
        QStringLiteral("Próximo mês") };
    const qsizetype index = names().indexOf(name);
    return index < 0 || index >= labels.size() ? name : labels.at(index);
}

std::optional<Days> of(const QString &name, const QDate &day)
{
    if (!day.isValid())
        return std::nullopt;
    if (name == QLatin1String("hoje"))
        return Days { day, day };
    if (name == QLatin1String("amanha"))
        return Days { day.addDays(1), day.addDays(1) };
    if (name == QLatin1String("semana"))
        return weekOf(day);
    if (name == QLatin1String("proxima-semana"))
        return weekOf(day.addDays(7));
    if (name == QLatin1String("mes"))
        return monthOf(day);
    if (name == QLatin1String("proximo-mes"))
        return monthOf(QDate(day.year(), day.month(), 1).addMonths(1));
    return std::nullopt;
}

} // namespace RequestPeriod
