/*
 * Creates a PostgreSQL database, fills it as far as the chosen content asks over a connection
 * opened just for that, and drops it with the object.
 */
#include "tests/common/PgTestDatabase.h"

#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestPaths.h"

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
    // Qt wants no QSqlDatabase handle left when a connection is removed, so the inner block ends
    // the life of db first.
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
        // The destructor does not run when the constructor throws, so a half-filled database is
        // dropped here.
        PgDatabaseAdmin::dropDatabase(m_url);
        throw;
    }
}

PgTestDatabase::~PgTestDatabase()
{
    try {
        PgDatabaseAdmin::dropDatabase(m_url);
    } catch (const std::exception &error) {
        // An exception must not leave a destructor.
        qWarning("%s", error.what());
    }
}

bool PgTestDatabase::available()
{
    return !TestPaths::postgresUrl().isEmpty();
}
