#include "bench/common/DemoDatabase.h"

#include "db/DemoLoader.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"

#include <QTextStream>

QSqlDatabase openBenchDatabase(QString &url, const QTemporaryDir &dir, const QString &connection)
{
    if (!url.isEmpty())
        return DatabaseUrl::parse(url).open(connection);
    url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("large.db"));
    QSqlDatabase db = DatabaseUrl::parse(url).open(connection);
    Migrations::init(db);
    const DemoLoader::Report load = DemoLoader::load(db, DemoScale::large(), 1);
    QTextStream(stderr) << "large demo data loaded in " << QString::number(load.seconds, 'f', 1)
                        << " s" << Qt::endl;
    return db;
}
