#pragma once

#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

// A temporary SQLite database with the schema and the small demo data
// (seed 1), open under `connectionName` for the object's lifetime.
class DemoDatabase
{
public:
    explicit DemoDatabase(const QString &connectionName)
        : m_connectionName(connectionName)
    {
        const DatabaseUrl url = DatabaseUrl::parse(
            QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite")));
        QSqlDatabase db = url.open(connectionName);
        Migrations::init(db);
        DemoLoader::load(db, DemoScale::small(), 1);
    }
    ~DemoDatabase()
    {
        {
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
