/*
 * Builds a throwaway database for a server test. create() settles the URL, then fill() sets up the
 * schema and inserts the operator over connection(), whose Qt connection stays registered under
 * m_connectionName for the test to share. Exceptions and a failed insert end up as text in
 * m_failure with a false result.
 */
#include "tests/server/ServerDatabase.h"

#include "db/Credentials.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"
#include "tests/common/PgTestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace {
// Qt connection names are global to the process, so every instance takes the next number for its
// own.
std::atomic<int> instances { 0 };
}

ServerDatabase::ServerDatabase()
    : m_connectionName(QStringLiteral("server-database-%1").arg(++instances))
{ }

ServerDatabase::~ServerDatabase()
{
    // The connection closes before the PostgreSQL database goes, as PostgreSQL normally refuses to
    // drop a database with open sessions. Copies handed out by connection() must be gone by now
    // too.
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_postgres.reset();
}

bool ServerDatabase::create(const QString &engine)
{
    try {
        if (engine == QLatin1String("sqlite")) {
            m_url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("krd.db"));
        } else {
            m_postgres = std::make_unique<PgTestDatabase>(PgTestDatabase::Content::Empty);
            m_url = m_postgres->url();
        }
        return fill();
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
        return false;
    }
}

QSqlDatabase ServerDatabase::connection()
{
    if (QSqlDatabase::contains(m_connectionName))
        return QSqlDatabase::database(m_connectionName);
    return DatabaseUrl::parse(m_url).open(m_connectionName);
}

bool ServerDatabase::fill()
{
    QSqlDatabase db = connection();
    Migrations::init(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHAHASH) VALUES (:code, :name, :hash)"));
    insert.bindValue(QStringLiteral(":code"), operatorCode());
    insert.bindValue(QStringLiteral(":name"), QStringLiteral("Maria Aparecida"));
    insert.bindValue(QStringLiteral(":hash"), Credentials::hash(password()));
    if (!insert.exec()) {
        m_failure = insert.lastError().text();
        return false;
    }
    return true;
}
