#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// A database for a server under test, with the operator tables and one
// operator: a temporary SQLite file, or a fresh database on the PostgreSQL
// server of the run (dropped again by the destructor).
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
    bool createTables();

    QTemporaryDir m_dir;
    QString m_url;
    QString m_adminUrl;  // PostgreSQL: the server's maintenance database
    QString m_database;  // PostgreSQL: the database made for this test
    QString m_connectionName;
    QString m_failure;
};
