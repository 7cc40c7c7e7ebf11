#include "request/MenuCoverage.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace MenuCoverage {

namespace {

const QString dateFormat = QStringLiteral("dd/MM/yyyy");

// The last menu day of each branch that has menus.
QHash<QString, QDate> lastMenuDays(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT CDFILIAL, MAX(DTCARDAPIO) FROM CARDAPIO GROUP BY CDFILIAL")))
        throw std::runtime_error(
            (QStringLiteral("menus: ") + query.lastError().text()).toStdString());
    QHash<QString, QDate> days;
    while (query.next())
        days.insert(query.value(0).toString(), query.value(1).toDate());
    return days;
}

} // namespace

QString warning(
    const QSqlDatabase &db, const ConsumptionRequest &request, const QStringList &branchKeys)
{
    if (!request.menu || !request.dateTo.isValid())
        return QString();
    const QHash<QString, QDate> lastDays = lastMenuDays(db);
    QStringList short_; // the branches whose menus end early
    for (const QString &branch : branchKeys) {
        const QDate last = lastDays.value(branch);
        if (!last.isValid())
            short_.append(QStringLiteral("%1 (sem cardápio)").arg(branch));
        else if (last < request.dateTo)
            short_.append(QStringLiteral("%1 (até %2)").arg(branch, last.toString(dateFormat)));
    }
    if (short_.isEmpty())
        return QString();
    constexpr qsizetype named = 5;
    const qsizetype more = short_.size() - named;
    if (more > 0) {
        short_ = short_.mid(0, named);
        short_.append(more == 1 ? QStringLiteral("mais uma") : QStringLiteral("mais %1").arg(more));
    }
    const QString which = short_.size() == 1
        ? QStringLiteral("O cardápio da filial %1 termina").arg(short_.first())
        : QStringLiteral("Os cardápios das filiais %1 terminam")
              .arg(short_.join(QStringLiteral(", ")));
    return which
        + QStringLiteral(" antes do fim do período (%1): depois dessa data o plano não tem "
                         "consumo de cardápio dessas filiais.")
              .arg(request.dateTo.toString(dateFormat));
}

} // namespace MenuCoverage
