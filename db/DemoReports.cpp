#include "db/DemoReports.h"

#include "db/DbError.h"
#include "platform/data/SqlDialect.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

// The definitions live in this static library's resources; naming their
// initializer keeps the linker from dropping them. (Outside any namespace, as
// the initializer is a global function.)
static void initDemoReportResources()
{
    Q_INIT_RESOURCE(DemoReports);
}

namespace {

struct DemoReport
{
    QString code;
    QString name;
    QString definition;
};

const QString resourceRoot = QStringLiteral(":/demo-reports/reports");

DemoReport readReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(
            QStringLiteral("cannot read the demo report %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QString title = document.object().value(QStringLiteral("title")).toString().trimmed();
    if (error.error != QJsonParseError::NoError || title.isEmpty())
        throw DbError(
            QStringLiteral("the demo report %1 is not a report definition with a title: %2")
                .arg(path, error.errorString()));
    return { QFileInfo(path).dir().dirName(), title, QString::fromUtf8(bytes) };
}

QList<DemoReport> demoReports()
{
    initDemoReportResources();
    QStringList paths;
    QDirIterator files(
        resourceRoot, { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    std::sort(paths.begin(), paths.end());
    QList<DemoReport> reports;
    for (const QString &path : paths)
        reports.append(readReport(path));
    return reports;
}

QSqlQuery run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    // PostgreSQL cannot prepare transaction control (BEGIN, COMMIT): statements
    // without values run directly.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            throw DbError(QStringLiteral("\"%1\" failed: %2").arg(sql, query.lastError().text()));
        return query;
    }
    if (!query.prepare(sql))
        throw DbError(
            QStringLiteral("cannot prepare \"%1\": %2").arg(sql, query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DbError(QStringLiteral("\"%1\" failed: %2").arg(sql, query.lastError().text()));
    return query;
}

bool isStored(QSqlDatabase db, const DemoReport &report)
{
    QSqlQuery query = run(db,
        QStringLiteral("SELECT COUNT(*) FROM RELATORIO WHERE CDCODREL = ? AND NMRELATORIO = ?"),
        { report.code, report.name });
    return query.next() && query.value(0).toLongLong() > 0;
}

void store(QSqlDatabase db, const DemoReport &report)
{
    QSqlQuery next
        = run(db, QStringLiteral("SELECT COALESCE(MAX(CDRELATORIO), 0) + 1 FROM RELATORIO"));
    const qint64 id = next.next() ? next.value(0).toLongLong() : 1;
    next.finish();
    run(db,
        QStringLiteral(
            "INSERT INTO RELATORIO (CDRELATORIO, CDCODREL, NMRELATORIO, DSDEFINICAO, DTALTERACAO)"
            " VALUES (?, ?, ?, ?, ?)"),
        { id, report.code, report.name, report.definition, QDateTime::currentDateTime() });
}

} // namespace

void installDemoReports(QSqlDatabase db)
{
    const QList<DemoReport> reports = demoReports();
    run(db, SqlDialect::forDatabase(db)->beginWriteTransaction());
    try {
        for (const DemoReport &report : reports) {
            if (!isStored(db, report))
                store(db, report);
        }
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
