/*
 * Keeps query parameters in a list searched linearly by name, and derives parameter names from SQL
 * text with the shared placeholder scanner.
 */
#include "platform/data/TParams.h"

#include "platform/data/SqlPlaceholders_p.h"

#include <stdexcept>

// The returned reference points into the list. Adding another parameter may reallocate it, so do
// not keep the reference across a later Add.
TParam &TParams::Add(const QString &name)
{
    if (TParam *existing = FindParam(name))
        return *existing;
    m_params.append(TParam(name));
    return m_params.last();
}

TParam *TParams::FindParam(const QString &name)
{
    for (TParam &param : m_params) {
        if (param.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    }
    return nullptr;
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *param = FindParam(name))
        return *param;
    throw std::runtime_error(QStringLiteral("Parameter '%1' not found").arg(name).toStdString());
}

const TParam &TParams::ParamByName(const QString &name) const
{
    return const_cast<TParams *>(this)->ParamByName(name);
}

QString TParams::numberedPlaceholders(const QString &sql, QStringList *names)
{
    return numberSqlPlaceholders(sql, names);
}

QStringList TParams::placeholdersOf(const QString &sql)
{
    QStringList names;
    for (const QString &name : scanSqlPlaceholders(sql)) {
        // Spellings that differ only in case share one parameter: ":Id" followed by ":ID" yields
        // just "Id".
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}
