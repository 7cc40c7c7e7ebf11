#include "request/SavedFilters.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <initializer_list>

namespace {

QSqlQuery run(const QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw SavedFilters::Error(
            QStringLiteral("Filtros salvos: %1").arg(query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw SavedFilters::Error(
            QStringLiteral("Filtros salvos: %1").arg(query.lastError().text()));
    return query;
}

const QString selectSets
    = QStringLiteral("SELECT NMFILTRO, DSFILTRO, IDABERTURA FROM FILTROSALVO WHERE CDOPERADOR = ?");

QList<FilterSet> setsOf(QSqlQuery &query)
{
    QList<FilterSet> sets;
    while (query.next()) {
        std::optional<FilterSet> set
            = FilterSet::fromJson(query.value(0).toString(), query.value(1).toString().toUtf8());
        if (!set)
            continue; // a row no version of the screen wrote
        set->opening = query.value(2).toString() == QLatin1String("S");
        sets.append(*set);
    }
    return sets;
}

} // namespace

SavedFilters::SavedFilters(QSqlDatabase db, QString operatorCode)
    : m_db(std::move(db))
    , m_operator(std::move(operatorCode))
{ }

QString SavedFilters::checkedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw Error(QStringLiteral("Informe o nome dos filtros."));
    if (trimmed.size() > maxNameLength)
        throw Error(
            QStringLiteral("O nome dos filtros tem no máximo %1 caracteres.").arg(maxNameLength));
    return trimmed;
}

QList<FilterSet> SavedFilters::list() const
{
    QSqlQuery query
        = run(m_db, selectSets + QStringLiteral(" ORDER BY NRUSO DESC"), { m_operator });
    return setsOf(query);
}

std::optional<FilterSet> SavedFilters::find(const QString &name) const
{
    QSqlQuery query = run(
        m_db, selectSets + QStringLiteral(" AND NMFILTRO = ?"), { m_operator, name.trimmed() });
    const QList<FilterSet> sets = setsOf(query);
    if (sets.isEmpty())
        return std::nullopt;
    return sets.first();
}

std::optional<FilterSet> SavedFilters::opening() const
{
    QSqlQuery query
        = run(m_db, selectSets + QStringLiteral(" AND IDABERTURA = 'S'"), { m_operator });
    const QList<FilterSet> sets = setsOf(query);
    if (sets.isEmpty())
        return std::nullopt;
    return sets.first();
}

int SavedFilters::nextUse() const
{
    QSqlQuery query = run(m_db,
        QStringLiteral("SELECT COALESCE(MAX(NRUSO), 0) FROM FILTROSALVO WHERE CDOPERADOR = ?"),
        { m_operator });
    return query.next() ? query.value(0).toInt() + 1 : 1;
}

void SavedFilters::save(const FilterSet &set)
{
    const QString name = checkedName(set.name);
    const QString json = QString::fromUtf8(set.toJson());
    const int use = nextUse();
    const QSqlQuery updated = run(m_db,
        QStringLiteral("UPDATE FILTROSALVO SET DSFILTRO = ?, NRUSO = ?"
                       " WHERE CDOPERADOR = ? AND NMFILTRO = ?"),
        { json, use, m_operator, name });
    if (updated.numRowsAffected() > 0)
        return;
    run(m_db,
        QStringLiteral("INSERT INTO FILTROSALVO (CDOPERADOR, NMFILTRO, DSFILTRO, IDABERTURA, NRUSO)"
                       " VALUES (?, ?, ?, 'N', ?)"),
        { m_operator, name, json, use });
}

void SavedFilters::markUsed(const QString &name)
{
    run(m_db,
        QStringLiteral("UPDATE FILTROSALVO SET NRUSO = ? WHERE CDOPERADOR = ? AND NMFILTRO = ?"),
        { nextUse(), m_operator, name });
}

void SavedFilters::rename(const QString &name, const QString &newName)
{
    const QString target = checkedName(newName);
    if (target == name)
        return;
    if (find(target))
        throw Error(QStringLiteral("Já há filtros salvos com o nome \"%1\".").arg(target));
    const QSqlQuery renamed = run(m_db,
        QStringLiteral("UPDATE FILTROSALVO SET NMFILTRO = ? WHERE CDOPERADOR = ? AND NMFILTRO = ?"),
        { target, m_operator, name });
    if (renamed.numRowsAffected() == 0)
        throw Error(QStringLiteral("Filtros salvos \"%1\" não encontrados.").arg(name));
}

void SavedFilters::remove(const QString &name)
{
    run(m_db, QStringLiteral("DELETE FROM FILTROSALVO WHERE CDOPERADOR = ? AND NMFILTRO = ?"),
        { m_operator, name });
}

void SavedFilters::setOpening(const QString &name)
{
    run(m_db,
        QStringLiteral("UPDATE FILTROSALVO SET IDABERTURA = CASE WHEN NMFILTRO = ? THEN 'S'"
                       " ELSE 'N' END WHERE CDOPERADOR = ?"),
        { name, m_operator });
}
