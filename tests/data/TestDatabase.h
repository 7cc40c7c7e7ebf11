#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A throw-away database for the data-layer tests: a SQLite file in a
// temporary folder, or a uniquely named schema on the PostgreSQL server of the
// run (KRD_TEST_PG_URL), dropped again with the object.
class TestDatabase
{
public:
    // engine is "sqlite" or "postgresql"; nullptr for PostgreSQL when the run has no server.
    static std::unique_ptr<TestDatabase> open(const QString &engine, const QString &connectionName);
    static bool available(const QString &engine);
    ~TestDatabase();

    QSqlDatabase db() const { return QSqlDatabase::database(m_connectionName, false); }
    bool isPostgres() const { return m_schema.size() > 0; }
    void exec(const QString &sql) const; // throws std::runtime_error with the database's message

private:
    explicit TestDatabase(const QString &connectionName)
        : m_connectionName(connectionName)
    { }
    QString m_connectionName;
    QString m_schema;
    QTemporaryDir m_dir;
};
