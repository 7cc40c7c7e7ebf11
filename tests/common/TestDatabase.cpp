/*
 * Gives a test a throw-away SQLite or PostgreSQL database and reports trouble as text instead of
 * an exception from the constructor. create() settles the URL, then fills the database over a
 * connection that is closed again; db() later opens the test's own one under m_connectionName.
 * SQLite demo content takes another path: one demo file is built on first demand per process and
 * then copied. The destructor closes the test's connection before it drops a PostgreSQL database.
 */
#include "tests/common/TestDatabase.h"

#include "db/Credentials.h"
#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/PgDatabaseAdmin.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <stdexcept>

namespace {

// Numbers both kinds of connection name, so that none repeats in the process: a first object gets
// krd-test-database-1, and a demo built next uses krd-test-demo-2.
std::atomic<int> serial { 0 };

void fill(QSqlDatabase db, TestDatabase::Content content)
{
    if (content == TestDatabase::Content::Empty)
        return;
    Migrations::init(db);
    if (content == TestDatabase::Content::SmallDemo)
        DemoLoader::load(db, DemoScale::small(), 1);
    // Schema and SmallDemo are complete here; the operator row is for SchemaAndOperator only.
    if (content != TestDatabase::Content::SchemaAndOperator)
        return;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHAHASH) VALUES (?, ?, ?)"));
    insert.addBindValue(TestDatabase::operatorCode());
    insert.addBindValue(QStringLiteral("Maria Aparecida"));
    insert.addBindValue(Credentials::hash(TestDatabase::password()));
    if (!insert.exec())
        throw std::runtime_error(insert.lastError().text().toStdString());
}

QString createSharedDemo()
{
    // Static, because QTemporaryDir deletes its folder when destroyed and the shared file has to
    // last until the process ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/krd-demo-XXXXXX"));
    if (!dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for the demo database");
    const QString file = dir.filePath(QStringLiteral("demo-small-1.db"));
    TestDatabase::createDemo(file, DemoScale::small());
    return file;
}

} // namespace

TestDatabase::TestDatabase(const QString &engine, Content content)
    : m_connectionName(QStringLiteral("krd-test-database-%1").arg(++serial))
{
    if (!available(engine)) {
        m_unavailable
            = QStringLiteral("no PostgreSQL server for the tests (KRD_TEST_PG_URL is empty)");
        return;
    }
    try {
        create(engine, content);
    } catch (const std::exception &e) {
        // The constructor still completes, so the destructor runs and drops a PostgreSQL database
        // whose filling failed.
        m_failure = QStringLiteral("cannot make a %1 test database: %2")
                        .arg(engine, QString::fromUtf8(e.what()));
    }
}

void TestDatabase::create(const QString &engine, Content content)
{
    if (engine == QLatin1String("sqlite")) {
        if (!m_dir.isValid())
            throw std::runtime_error("cannot create a temporary folder");
        const QString file = m_dir.filePath(QStringLiteral("test.db"));
        if (content == Content::SmallDemo) {
            m_url = copySharedDemo(file);
            return;
        }
        m_url = QStringLiteral("sqlite:") + file;
    } else if (engine == QLatin1String("postgresql")) {
        m_url
            = PgDatabaseAdmin::createDatabase(TestPaths::postgresUrl(), QStringLiteral("krd_test"));
        // Set only after createDatabase() returned: if it threw, there is nothing for the
        // destructor to drop.
        m_postgres = true;
    } else {
        throw std::runtime_error("unknown engine " + engine.toStdString());
    }
    if (content == Content::Empty)
        return;
    // A connection of its own, so that db() stays unopened until the test asks.
    const QString connection = m_connectionName + QStringLiteral("-fill");
    {
        QSqlDatabase db = DatabaseUrl::parse(m_url).open(connection);
        fill(db, content);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

TestDatabase::~TestDatabase()
{
    if (m_db.isValid()) {
        m_db.close();
        // m_db itself is a handle to the connection and must be let go before removeDatabase().
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (!m_postgres)
        return;
    try {
        PgDatabaseAdmin::dropDatabase(m_url);
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
    }
}

bool TestDatabase::available(const QString &engine)
{
    return engine != QLatin1String("postgresql") || !TestPaths::postgresUrl().isEmpty();
}

QString TestDatabase::filePath() const
{
    return m_postgres ? QString() : DatabaseUrl::parse(m_url).path();
}

QSqlDatabase &TestDatabase::db()
{
    if (!m_db.isValid())
        m_db = DatabaseUrl::parse(m_url).open(m_connectionName);
    return m_db;
}

void TestDatabase::exec(const QString &sql, const QVariantList &values)
{
    // Statements without values run unprepared: PostgreSQL prepares no
    // transaction control.
    QSqlQuery query(db());
    // Stays false when prepare() fails too, so that error is thrown with the statement like one
    // from exec().
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done)
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(sql, query.lastError().text()).toStdString());
}

QString TestDatabase::sharedDemoPath()
{
    static QMutex mutex;
    static QString file;
    // Held while the file is built, so threads that ask together get one file. If building throws,
    // file stays empty and the next call tries again.
    QMutexLocker lock(&mutex);
    if (file.isEmpty())
        file = createSharedDemo();
    return file;
}

QString TestDatabase::sharedDemoUrl()
{
    return QStringLiteral("sqlite:") + sharedDemoPath();
}

QString TestDatabase::createDemo(const QString &filePath, const DemoScale &scale)
{
    const QString url = QStringLiteral("sqlite:") + filePath;
    const QString connection = QStringLiteral("krd-test-demo-%1").arg(++serial);
    {
        QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
        Migrations::init(db);
        DemoLoader::load(db, scale, 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return url;
}

QString TestDatabase::copySharedDemo(const QString &filePath)
{
    const QString source = sharedDemoPath();
    // QFile::copy() does not overwrite, so an old file goes first. A -wal or -shm left beside it
    // would belong to the old database, and SQLite could read it together with the copy.
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(filePath + suffix);
    if (!QFile::copy(source, filePath))
        throw std::runtime_error(
            QStringLiteral("cannot copy the demo database to %1").arg(filePath).toStdString());
    // The copy takes the source's permissions with it; its owner must be able to write.
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
    return QStringLiteral("sqlite:") + filePath;
}
