#include "platform/data/DatabaseUrl.h"

#include "platform/data/SqlCollation.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <stdexcept>

DatabaseUrl DatabaseUrl::parse(const QString &url)
{
    DatabaseUrl result;
    if (url.startsWith(QLatin1String("sqlite:"))) {
        result.m_path = url.mid(7);
        if (result.m_path.isEmpty()) {
            result.m_error = QStringLiteral("sqlite URL without a file path: \"%1\"").arg(url);
            return result;
        }
        result.m_engine = Engine::SQLite;
        return result;
    }
    if (url.startsWith(QLatin1String("postgresql://"))
        || url.startsWith(QLatin1String("postgres://"))) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty()) {
            result.m_error = QStringLiteral(
                "malformed PostgreSQL URL (expected postgresql://USER@HOST:PORT/DB)");
            return result;
        }
        result.m_user = parsed.userName();
        result.m_password = parsed.password();
        result.m_host = parsed.host();
        result.m_port = parsed.port(5432);
        result.m_database = parsed.path().mid(1);
        if (result.m_database.isEmpty())
            result.m_database = QStringLiteral("postgres");
        result.m_engine = Engine::PostgreSQL;
        return result;
    }
    result.m_error = QStringLiteral(
        "unknown database URL \"%1\" (expected sqlite:PATH or postgresql://USER@HOST:PORT/DB)")
                         .arg(url);
    return result;
}

bool DatabaseUrl::readPasswordFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the database password file %1: %2")
                     .arg(path, file.errorString());
        return false;
    }
    const QString password
        = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (password.isEmpty()) {
        *error = QStringLiteral("the database password file %1 is empty").arg(path);
        return false;
    }
    m_password = password;
    return true;
}

QString DatabaseUrl::redacted() const
{
    switch (m_engine) {
    case Engine::SQLite:
        return QStringLiteral("sqlite:") + m_path;
    case Engine::PostgreSQL:
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(m_user, m_host)
            .arg(m_port)
            .arg(m_database);
    case Engine::Invalid:
        break;
    }
    return QStringLiteral("(invalid database URL)");
}

QSqlDatabase DatabaseUrl::open(const QString &connectionName) const
{
    if (!isValid())
        throw std::runtime_error(m_error.toStdString());

    QSqlDatabase db;
    if (m_engine == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(m_host);
        db.setPort(m_port);
        db.setUserName(m_user);
        db.setPassword(m_password);
        db.setDatabaseName(m_database);
    }
    if (!db.open()) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw std::runtime_error(
            QStringLiteral("cannot open database %1: %2").arg(redacted(), error).toStdString());
    }
    if (m_engine == Engine::SQLite) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        SqlCollation::install(db);
    }
    return db;
}
