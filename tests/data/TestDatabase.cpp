/*
 * Gives a test its own database under a Qt connection name and removes it with the object. On
 * PostgreSQL the isolation is a schema, and m_schema doubles as the flag that tells the destructor
 * to drop it.
 */
#include "tests/data/TestDatabase.h"

#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestPaths.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

bool TestDatabase::available(const QString &engine)
{
    // Any engine name other than "sqlite" is treated as PostgreSQL.
    return engine == QLatin1String("sqlite") || !TestPaths::postgresUrl().isEmpty();
}

std::unique_ptr<TestDatabase> TestDatabase::open(
    const QString &engine, const QString &connectionName)
{
    if (!available(engine))
        return nullptr;
    std::unique_ptr<TestDatabase> test(new TestDatabase(connectionName));
    if (engine == QLatin1String("sqlite")) {
        DatabaseUrl::parse(
            QStringLiteral("sqlite:") + test->m_dir.filePath(QStringLiteral("test.db")))
            .open(connectionName);
        return test;
    }
    DatabaseUrl::parse(TestPaths::postgresUrl()).open(connectionName);
    // Process id and random number keep parallel runs apart, as in tst_data_4711_52.
    test->m_schema = QStringLiteral("tst_data_%1_%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->bounded(1000000));
    test->exec(QStringLiteral("CREATE SCHEMA %1").arg(test->m_schema));
    // Unqualified table names now resolve to this schema, on this connection only.
    test->exec(QStringLiteral("SET search_path TO %1").arg(test->m_schema));
    return test;
}

TestDatabase::~TestDatabase()
{
    if (isPostgres()) {
        // A destructor must not throw, so a failed drop becomes a warning.
        try {
            exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
        } catch (const std::exception &error) {
            qWarning("%s", error.what());
        }
    }
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TestDatabase::exec(const QString &sql) const
{
    QSqlQuery query(db());
    if (!query.exec(sql))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
}
