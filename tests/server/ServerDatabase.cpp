#include "ServerDatabase.h"

#include "TestPaths.h"

#include "db/Credentials.h"
#include "platform/data/DatabaseUrl.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

std::atomic<int> instances { 0 };

bool run(QSqlDatabase &db, const QString &sql, QString *failure)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    *failure = QStringLiteral("%1: %2").arg(sql, query.lastError().text());
    return false;
}

} // namespace

ServerDatabase::ServerDatabase()
    : m_connectionName(QStringLiteral("server-database-%1").arg(++instances))
{
}

ServerDatabase::~ServerDatabase()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (m_database.isEmpty())
        return;
    const QString admin = m_connectionName + QStringLiteral("-admin");
    try {
        QSqlDatabase db = DatabaseUrl::parse(m_adminUrl).open(admin);
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
        db.close();
    } catch (const std::exception &) {
    }
    QSqlDatabase::removeDatabase(admin);
}

bool ServerDatabase::create(const QString &engine)
{
    if (engine == QLatin1String("sqlite")) {
        m_url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("krd.db"));
        return createTables();
    }
    m_adminUrl = TestPaths::postgresUrl();
    const DatabaseUrl admin = DatabaseUrl::parse(m_adminUrl);
    if (!admin.isValid()) {
        m_failure = QStringLiteral("no PostgreSQL server for the tests (KRD_TEST_PG_URL)");
        return false;
    }
    // A name made of digits and letters only: it cannot change the statement.
    m_database = QStringLiteral("krd_server_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(instances.load());
    const QString adminName = m_connectionName + QStringLiteral("-admin");
    bool made = false;
    try {
        QSqlDatabase db = admin.open(adminName);
        made = run(db, QStringLiteral("CREATE DATABASE %1").arg(m_database), &m_failure);
        db.close();
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
    }
    QSqlDatabase::removeDatabase(adminName);
    if (!made) {
        m_database.clear();
        return false;
    }
    m_url = QStringLiteral("postgresql://%1@%2:%3/%4").arg(admin.user(), admin.host()).arg(admin.port()).arg(m_database);
    return createTables();
}

QSqlDatabase ServerDatabase::connection()
{
    if (QSqlDatabase::contains(m_connectionName))
        return QSqlDatabase::database(m_connectionName);
    return DatabaseUrl::parse(m_url).open(m_connectionName);
}

bool ServerDatabase::createTables()
{
    QSqlDatabase db;
    try {
        db = connection();
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
        return false;
    }
    if (!run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS OPERADOR (CDOPERADOR VARCHAR(10) PRIMARY KEY, "
                                "NMOPERADOR VARCHAR(40), DSSENHAHASH VARCHAR(200))"),
             &m_failure)
        || !run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SESSAOSERV (CDTOKENHASH VARCHAR(64) PRIMARY KEY, "
                                   "CDOPERADOR VARCHAR(10) NOT NULL, DTCRIACAO TIMESTAMP NOT NULL, "
                                   "DTULTIMOUSO TIMESTAMP NOT NULL)"),
                &m_failure))
        return false;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHAHASH) VALUES (:code, :name, :hash)"));
    insert.bindValue(QStringLiteral(":code"), operatorCode());
    insert.bindValue(QStringLiteral(":name"), QStringLiteral("Maria Aparecida"));
    insert.bindValue(QStringLiteral(":hash"), Credentials::hash(password()));
    if (!insert.exec()) {
        m_failure = insert.lastError().text();
        return false;
    }
    return true;
}
