/*
 * Keeps whole copies of a fixed list of reference tables in a hash, under their trimmed upper-case
 * names. table() serves a copy and calls read() when there is none; refresh() calls read() for the
 * names given and then replaces their copies. read() finds the name in the definitions list, runs
 * one SELECT and copies the rows. An unknown name or a failed query throws before m_tables is
 * changed.
 */
#include "host/LocalCache.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace {

struct TableDefinition
{
    const char *name;
    const char *orderBy; // the table's key
};

// The reference tables the screens may ask to have cached, with their keys.
constexpr TableDefinition definitions[] = {
    { "FILIAL", "CDFILIAL" },
    { "SERVICO", "CDFILIAL, CDSERVFILI" },
    { "GRUPFILI", "CDGRUPFILI" },
    { "GRUPFILIITEM", "CDGRUPFILI, CDFILIAL" },
    { "FILIOPER", "CDOPERADOR, CDFILIAL" },
    { "PARAMGERAL", "CDPARAM" },
};

const TableDefinition *definitionOf(const QString &upperName)
{
    for (const TableDefinition &definition : definitions) {
        if (upperName == QLatin1String(definition.name))
            return &definition;
    }
    return nullptr;
}

std::runtime_error unknownTable(const QString &name)
{
    return std::runtime_error(
        QStringLiteral("A tabela \"%1\" não faz parte do cache local.").arg(name).toStdString());
}

} // namespace

LocalCache::LocalCache(QSqlDatabase db)
    : m_db(std::move(db))
{ }

QStringList LocalCache::knownTables()
{
    QStringList names;
    for (const TableDefinition &definition : definitions)
        names << QString::fromLatin1(definition.name);
    return names;
}

bool LocalCache::isKnown(const QString &name)
{
    return definitionOf(normalized(name)) != nullptr;
}

QString LocalCache::normalized(const QString &name)
{
    return name.trimmed().toUpper();
}

const CachedTable &LocalCache::table(const QString &name)
{
    const QString key = normalized(name);
    auto it = m_tables.find(key);
    // read() runs before insert(), so a table that could not be read is not cached and the next
    // call tries again. A table with no rows is cached too and is not read again.
    if (it == m_tables.end())
        it = m_tables.insert(key, read(name));
    return it.value();
}

bool LocalCache::isCached(const QString &name) const
{
    return m_tables.contains(normalized(name));
}

void LocalCache::refresh(const QStringList &names)
{
    for (const QString &name : names) {
        if (!isKnown(name))
            throw unknownTable(name);
    }
    // The new copies wait here so that a failure on the second table does not leave the first one
    // already replaced. A name given twice is read twice and the later copy stays.
    QList<CachedTable> fresh;
    for (const QString &name : names)
        fresh << read(name);
    for (CachedTable &table : fresh)
        m_tables.insert(table.name, std::move(table));
}

CachedTable LocalCache::read(const QString &name) const
{
    const QString key = normalized(name);
    const TableDefinition *definition = definitionOf(key);
    if (!definition)
        throw unknownTable(name);

    // Both parts of the text come from the fixed table above, never from the caller.
    const QString sql
        = QStringLiteral("SELECT * FROM %1 ORDER BY %2")
              .arg(QLatin1String(definition->name), QLatin1String(definition->orderBy));
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler a tabela %1 para o cache local: %2")
                .arg(key, query.lastError().text())
                .toStdString());
    }
    CachedTable table;
    table.name = key;
    const QSqlRecord record = query.record();
    // Upper case makes the column names the same for both databases: PostgreSQL reports an
    // unquoted CDFILIAL as cdfilial, while HostSession looks for CDFILIAL. The names are filled in
    // even when the table has no rows.
    for (int i = 0; i < record.count(); ++i)
        table.columns << record.fieldName(i).toUpper();
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        table.rows << std::move(row);
    }
    return table;
}
