#include "PgTestDatabase.h"

#include "DemoLoader.h"
#include "DemoScale.h"
#include "Migrations.h"
#include "PgDatabaseAdmin.h"
#include "TestPaths.h"
#include "platform/data/DatabaseUrl.h"

#include <QSqlDatabase>
#include <stdexcept>

namespace {

void fill(const QString &url, PgTestDatabase::Content content)
{
    const QString connection = QStringLiteral("krd-test-pg-fill");
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        Migrations::init(db);
        if (content == PgTestDatabase::Content::SmallDemo)
            DemoLoader::load(db, DemoScale::small(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

PgTestDatabase::PgTestDatabase(Content content)
{
    if (!available())
        throw std::runtime_error("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
    m_url = PgDatabaseAdmin::createDatabase(TestPaths::postgresUrl(), QStringLiteral("krd_test"));
    if (content == Content::Empty)
        return;
    try {
        fill(m_url, content);
    } catch (...) {
        PgDatabaseAdmin::dropDatabase(m_url);
        throw;
    }
}

PgTestDatabase::~PgTestDatabase()
{
    try {
        PgDatabaseAdmin::dropDatabase(m_url);
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
    }
}

bool PgTestDatabase::available()
{
    return !TestPaths::postgresUrl().isEmpty();
}
