#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PgTestDatabase;

// A database for a server under test: the schema at its latest version and
// one operator with a known password, in a temporary SQLite file or in a
// fresh database on the PostgreSQL server of the run (dropped again by the
// destructor).
class ServerDatabase
{
public:
    static QString operatorCode() { return QStringLiteral("0001"); }
    static QString password() { return QStringLiteral("fogão à lenha 7"); }

    ServerDatabase();
    ~ServerDatabase();

    // "sqlite" or "postgresql". False with failure() set when it cannot be made.
    bool create(const QString &engine);
    QString failure() const { return m_failure; }
    QString url() const { return m_url; }
    // A connection of the test's own to the database (opened on first use).
    QSqlDatabase connection();

private:
    bool fill();

    QTemporaryDir m_dir;
    std::unique_ptr<PgTestDatabase> m_postgres;
    QString m_url;
    QString m_connectionName;
    QString m_failure;
};
