/*
 * Builds one demo database per process on first request and hands out its path, its URL or private
 * copies. Both url() and copyTo() go through path(), whose mutex keeps concurrent first calls from
 * building it twice.
 */
#include "tests/common/DemoDatabase.h"

#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

QString createShared()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/krd-demo-XXXXXX"));
    if (!dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for the demo database");
    const QString file = dir.filePath(QStringLiteral("demo-small-1.db"));
    const QString connection = QStringLiteral("krd-test-demo-create");
    {
        QSqlDatabase db = DatabaseUrl::parse(QStringLiteral("sqlite:") + file).open(connection);
        Migrations::init(db);
        DemoLoader::load(db, DemoScale::small(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return file;
}

} // namespace

QString DemoDatabase::path()
{
    static QMutex mutex;
    static QString file;
    QMutexLocker lock(&mutex);
    // The name stays empty when createShared() throws, so the next call tries again.
    if (file.isEmpty())
        file = createShared();
    return file;
}

QString DemoDatabase::url()
{
    return QStringLiteral("sqlite:") + path();
}

QString DemoDatabase::copyTo(const QString &filePath)
{
    const QString source = path();
    // QFile::copy() does not overwrite, and a leftover write-ahead log could be taken by SQLite as
    // belonging to the new copy.
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(filePath + suffix);
    if (!QFile::copy(source, filePath))
        throw std::runtime_error(
            QStringLiteral("cannot copy the demo database to %1").arg(filePath).toStdString());
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
    return QStringLiteral("sqlite:") + filePath;
}
