#include "request/RequestPeriod.h"

#include <QHash>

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
        QStringLiteral("proxima-semana"), QStringLiteral("mes"), QStringLiteral("proximo-mes"),
        QStringLiteral("proximos-7-dias") };
}

QString caption(const QString &name)
{
    static const QHash<QString, QString> captions {
        { QStringLiteral("hoje"), QStringLiteral("Hoje") },
        { QStringLiteral("amanha"), QStringLiteral("Amanhã") },
        { QStringLiteral("semana"), QStringLiteral("Esta semana") },
        { QStringLiteral("proxima-semana"), QStringLiteral("Próxima semana") },
        { QStringLiteral("mes"), QStringLiteral("Este mês") },
        { QStringLiteral("proximo-mes"), QStringLiteral("Próximo mês") },
        { QStringLiteral("proximos-7-dias"), QStringLiteral("Próximos 7 dias") },
    };
    return captions.value(name, name);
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
    if (name == QLatin1String("proximos-7-dias"))
        return Days { day, day.addDays(6) };
    return std::nullopt;
}

} // namespace RequestPeriod
