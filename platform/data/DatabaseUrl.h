#pragma once

#include "platform/data/krddata_export.h"

#include <QSqlDatabase>
#include <QString>

// A database address as the programs take it on their command lines:
//   sqlite:PATH
//   postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME
// A password in the URL is accepted but never printed: use redacted() in logs.
class KRDDATA_EXPORT DatabaseUrl
{
public:
    enum class Engine { Invalid, SQLite, PostgreSQL };

    DatabaseUrl() = default;
    static DatabaseUrl parse(
        const QString &url); // isValid() false when it is not one of the forms above

    bool isValid() const { return m_engine != Engine::Invalid; }
    Engine engine() const { return m_engine; }
    QString path() const { return m_path; } // SQLite file
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString databaseName() const { return m_database; }
    QString redacted() const; // the URL without its password
    QString errorText() const { return m_error; }

    // Takes the password from the first line of a file (a PostgreSQL URL
    // without one in it), so that it never stands on a command line. False
    // with *error set when the file cannot be read or is empty.
    bool readPasswordFile(const QString &path, QString *error);

    // Adds and opens a Qt SQL connection under connectionName. SQLite gets WAL
    // mode, a busy timeout and foreign keys on. Throws std::runtime_error with
    // a clear message when the connection cannot be opened.
    QSqlDatabase open(const QString &connectionName) const;

private:
    Engine m_engine = Engine::Invalid;
    QString m_path;
    QString m_user;
    QString m_password;
    QString m_host;
    int m_port = 5432;
    QString m_database;
    QString m_error;
};
