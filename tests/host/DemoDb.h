#pragma once

#include "tests/common/DemoDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <stdexcept>

// A private copy of the small demo database (seed 1) for one test, so that
// the test may change the data freely.
class DemoDb
{
public:
    DemoDb()
        : m_path(m_dir.filePath(QStringLiteral("demo.db")))
        , m_url(DemoDatabase::copyTo(m_path))
    { }

    QString path() const { return m_path; }
    QString url() const { return m_url; }
    // Runs `sql` on the copy through a connection of its own.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            db.open();
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (!query.exec())
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_url;
};
