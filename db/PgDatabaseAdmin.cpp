/*
 * Creates and drops whole databases, running each statement on a short-lived connection of its
 * own. createDatabase builds a unique name and returns the server URL with that name as its path;
 * dropDatabase takes the name back out of such a URL. Both check the name before splicing it into
 * SQL.
 */
#include "db/PgDatabaseAdmin.h"

#include "db/DbError.h"
#include "platform/data/DatabaseUrl.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

// CREATE and DROP DATABASE take no bound parameters: the name is spliced, so
// it must be one we made, with nothing but plain identifier characters.
bool isSafeName(const QString &name)
{
    // At most 63 characters, PostgreSQL's default limit: a longer name would be cut, and the
    // returned URL would not match it.
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

QString withDatabase(const QString &url, const QString &database)
{
    QUrl parsed(url, QUrl::StrictMode);
    parsed.setPath(QLatin1Char('/') + database);
    return parsed.toString();
}

void execOnServer(const QString &serverUrl, const QString &statement)
{
    const DatabaseUrl url = DatabaseUrl::parse(serverUrl);
    if (url.engine() != DatabaseUrl::Engine::PostgreSQL)
        throw DbError(QStringLiteral("not a PostgreSQL URL: %1").arg(url.redacted()));
    // Qt replaces a connection added under an existing name, so each call takes a fresh number.
    static QAtomicInt connections;
    const QString connection
        = QStringLiteral("krd-pg-admin-%1").arg(connections.fetchAndAddRelaxed(1));
    // Kept as text so that the connection is removed before throwing; leaving the try block first
    // destroys db and query, which removeDatabase needs.
    QString error;
    try {
        QSqlDatabase db = url.open(connection);
        QSqlQuery query(db);
        if (!query.exec(statement))
            error = query.lastError().text();
        query.finish();
        db.close();
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty())
        throw DbError(QStringLiteral("%1 failed: %2").arg(statement, error));
}

} // namespace

QString PgDatabaseAdmin::createDatabase(const QString &serverUrl, const QString &prefix)
{
    static QAtomicInt counter;
    // Prefix "bench" in process 4321 may give bench_4321_12345678_0; the counter separates calls
    // within one millisecond.
    const QString name = QStringLiteral("%1_%2_%3_%4")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                             .arg(counter.fetchAndAddRelaxed(1));
    if (!isSafeName(name))
        throw DbError(QStringLiteral("unusable database name \"%1\"").arg(name));
    execOnServer(serverUrl, QStringLiteral("CREATE DATABASE %1").arg(name));
    return withDatabase(serverUrl, name);
}

void PgDatabaseAdmin::dropDatabase(const QString &databaseUrl)
{
    const DatabaseUrl url = DatabaseUrl::parse(databaseUrl);
    const QString name = url.databaseName();
    if (!isSafeName(name))
        throw DbError(QStringLiteral("refusing to drop database \"%1\"").arg(name));
    // PostgreSQL cannot drop the database a session is connected to, hence the detour through
    // "postgres".
    execOnServer(withDatabase(databaseUrl, QStringLiteral("postgres")),
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}
