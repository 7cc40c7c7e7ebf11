/*
 * Copies the database file into a temporary directory of its own, opens it as a named Qt
 * connection, and closes that connection before the directory is deleted.
 */
#pragma once

#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestDatabase.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

// A private copy of the small demo database (seed 1), open under
// `connectionName` for the object's lifetime.
class DemoConnection
{
public:
    explicit DemoConnection(const QString &connectionName)
        : m_connectionName(connectionName)
    {
        const DatabaseUrl url = DatabaseUrl::parse(
            TestDatabase::copySharedDemo(m_dir.filePath(QStringLiteral("demo.sqlite"))));
        url.open(connectionName);
    }
    ~DemoConnection()
    {
        {
            // The inner block destroys this handle before removeDatabase, which would otherwise
            // warn that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_connectionName, false); }

private:
    QTemporaryDir m_dir;
    QString m_connectionName;
};
