#pragma once

#include "krddata_export.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// What differs between the database engines we run on. The rest of the code
// asks it for the fragment it needs instead of testing the engine itself.
class KRDDATA_EXPORT SqlDialect
{
public:
    enum class Engine { SQLite, PostgreSQL };

    virtual ~SqlDialect();
    static std::unique_ptr<SqlDialect> forDatabase(const QSqlDatabase &db); // by driver name
    virtual Engine engine() const = 0;

    virtual QString beginWriteTransaction() const = 0; // "BEGIN IMMEDIATE" / "BEGIN"
    virtual QString autoIncrementKey() const = 0;      // column type of a generated integer key
    virtual QString textType(int size) const = 0;
    virtual QString concat(const QString &a, const QString &b) const = 0;
};
