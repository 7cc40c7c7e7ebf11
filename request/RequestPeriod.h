#pragma once

#include <QDate>
#include <QStringList>
#include <optional>

// The named periods of a request without a screen, relative to a day (the
// session branch's processing date): "hoje", "amanha", "semana" and
// "proxima-semana" (Monday to Sunday), "mes", "proximo-mes" and
// "proximos-7-dias" (the day and the six after it).
namespace RequestPeriod {

struct Days
{
    QDate first;
    QDate last;
};

QStringList names();
// The name as the screen shows it ("Próxima semana"), in the period menu and
// the saved filter sets; the name itself when unknown.
QString caption(const QString &name);
// Nothing for a name that is not one of names().
std::optional<Days> of(const QString &name, const QDate &day);

} // namespace RequestPeriod
