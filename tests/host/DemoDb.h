#pragma once

#include <DemoLoader.h>
#include <DemoScale.h>
#include <Migrations.h>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <stdexcept>

// A fresh copy of the small demo database (seed 1) for one test. The demo
// loader runs once per test process; every DemoDb copies its file, so a test
// may change the data freely.
class DemoDb
{
public:
    DemoDb()
    {
        m_path = m_dir.filePath(QStringLiteral("demo.db"));
        if (!QFile::copy(templatePath(), m_path))
            throw std::runtime_error("cannot copy the demo database");
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    QString path() const { return m_path; }
    QString url() const { return QStringLiteral("sqlite:") + m_path; }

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
    static QString templatePath()
    {
        static QTemporaryDir dir;
        static const QString path = [] {
            const QString file = dir.filePath(QStringLiteral("template.db"));
            const QString name = QStringLiteral("demo-template");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(file);
                db.open();
                Migrations::init(db);
                DemoLoader::load(db, DemoScale::small(), 1);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            return file;
        }();
        return path;
    }

    QTemporaryDir m_dir;
    QString m_path;
};
