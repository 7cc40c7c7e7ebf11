#pragma once

#include "platform/data/krddata_export.h"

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
    // By driver name ("QSQLITE", "QPSQL"); throws std::runtime_error for any other driver.
    static std::unique_ptr<SqlDialect> forDatabase(const QSqlDatabase &db);
    static std::unique_ptr<SqlDialect> forDriverName(const QString &driverName);
    virtual Engine engine() const = 0;

    virtual QString beginWriteTransaction() const = 0; // "BEGIN IMMEDIATE" / "BEGIN"
    // Column type and constraint of a generated 64-bit integer primary key, e.g.
    // "NRCONSPLAN " + autoIncrementKey() in a CREATE TABLE.
    virtual QString autoIncrementKey() const = 0;
    virtual QString textType(int size) const = 0;
    // a followed by b; null when either is null.
    virtual QString concat(const QString &a, const QString &b) const = 0;
};
