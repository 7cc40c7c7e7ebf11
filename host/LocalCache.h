#pragma once

#include "host/CachedTable.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

// The host's in-memory copies of small reference tables, by table name
// ("FILIAL", "SERVICO", ...). A table is read on first use and read again on
// refresh(). Only the tables of knownTables() can be cached: a name is never
// put into SQL unless it is one of them.
class LocalCache
{
public:
    explicit LocalCache(QSqlDatabase db);

    static QStringList knownTables();
    static bool isKnown(const QString &name); // any letter case

    // The cached rows of `name`, read now when not yet cached. Throws
    // std::runtime_error for an unknown name or a failed read. The reference
    // stays valid until the next refresh() of that table.
    const CachedTable &table(const QString &name);
    bool isCached(const QString &name) const;

    // Reads the named tables again. All names are checked first, and every
    // table is read before any cached copy is replaced, so a failure (thrown
    // as std::runtime_error) leaves the cache as it was.
    void refresh(const QStringList &names);

private:
    CachedTable read(const QString &name) const;
    static QString normalized(const QString &name);

    QSqlDatabase m_db;
    QHash<QString, CachedTable> m_tables;
};
