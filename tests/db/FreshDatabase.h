#pragma once

#include "platform/data/DatabaseUrl.h"
#include "tests/common/PgTestDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// An empty database of one test's own on the engine named "sqlite" or
// "postgresql", with one open connection; both are gone with the object.
// Check skipIfUnavailable() first: PostgreSQL needs KRD_TEST_PG_URL.
class FreshDatabase
{
public:
    explicit FreshDatabase(
        const QString &engine, PgTestDatabase::Content content = PgTestDatabase::Content::Empty)
    {
        static int serial = 0;
        m_connection = QStringLiteral("fresh-%1").arg(++serial);
        if (engine == QLatin1String("postgresql")) {
            m_pg = std::make_unique<PgTestDatabase>(content);
            m_url = m_pg->url();
        } else {
            m_url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("fresh.db"));
        }
        m_db = DatabaseUrl::parse(m_url).open(m_connection);
    }

    ~FreshDatabase()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }

    static bool available(const QString &engine)
    {
        return engine != QLatin1String("postgresql") || PgTestDatabase::available();
    }

    QSqlDatabase &db() { return m_db; }
    QString url() const { return m_url; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pg;
    QString m_url;
    QString m_connection;
    QSqlDatabase m_db;
};

// The rows "sqlite" and "postgresql" of a test that runs on both engines;
// the test's init() reads the engine from QTest::currentDataTag().
#define KRD_ENGINE_ROWS()                                                                          \
    QTest::addColumn<QString>("engine");                                                           \
    QTest::newRow("sqlite") << QStringLiteral("sqlite");                                           \
    QTest::newRow("postgresql") << QStringLiteral("postgresql")
