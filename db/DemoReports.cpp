#include "db/DemoReports.h"

#include "db/DbError.h"
#include "platform/data/SqlDialect.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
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
    // Also the key into the shipped versions, so its spelling must match the FILE column there.
    QString file; // CODE/NAME.json under the reports' folder
    QString code;
    QString name;
    QString definition;
};

const QString resourceRoot = QStringLiteral(":/demo-reports/reports");

// Hashes the UTF-8 form of the text, so a definition stored unchanged gives the same hash as the
// valid UTF-8 file it came from. The hex digits are lowercase.
QByteArray sha256Hex(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// "HASH FILE" per line of shipped-versions.txt: every version of every
// definition ever shipped, by the file it came from. Blank lines and lines
// starting with "#" are comments.
QSet<QString> shippedVersions()
{
    const QString path = resourceRoot + QStringLiteral("/shipped-versions.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QSet<QString> versions;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A SHA-256 hash is 32 bytes, hence 64 hex digits. A file name containing a space would
        // give three fields and be rejected.
        if (fields.size() != 2 || fields.first().size() != 64)
            throw DbError(QStringLiteral("%1: not \"SHA-256 FILE\": %2").arg(path, line));
        // The order is turned round: "HASH A/B.json" is kept as "A/B.json hash", the form
        // installDemoReports looks up. Lowercasing matches the output of sha256Hex.
        versions.insert(fields.at(1) + QLatin1Char(' ') + fields.at(0).toLower());
    }
    return versions;
}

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
    // A document that fails to parse or is not an object yields an empty title, so reading the
    // title before this check does no harm.
    if (error.error != QJsonParseError::NoError || title.isEmpty())
        throw DbError(
            QStringLiteral("the demo report %1 is not a report definition with a title: %2")
                .arg(path, error.errorString()));
    const QFileInfo info(path);
    // The folder gives the code and the title gives the name: reports/A/B.json becomes file
    // "A/B.json", code "A". The definition keeps the file's text rather than re-serialised JSON,
    // because later comparisons and hashes depend on its exact characters.
    return { info.dir().dirName() + QLatin1Char('/') + info.fileName(), info.dir().dirName(), title,
        QString::fromUtf8(bytes) };
}

QList<DemoReport> demoReports()
{
    initDemoReportResources();
    QStringList paths;
    QDirIterator files(
        resourceRoot, { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    // Directory iteration promises no order; sorting makes the order of insertion, and so of the
    // new ids, repeatable.
    std::sort(paths.begin(), paths.end());
    QList<DemoReport> reports;
    for (const QString &path : paths)
        reports.append(readReport(path));
    return reports;
}

// Values are bound by position, so their order must follow the question marks in the SQL.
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

// The latest stored version of the report (the one ReportStore loads); null
// when none is stored.
QString latestStored(QSqlDatabase db, const DemoReport &report)
{
    QSqlQuery query = run(db,
        QStringLiteral("SELECT DSDEFINICAO FROM RELATORIO WHERE CDCODREL = ? AND NMRELATORIO = ?"
                       " ORDER BY DTALTERACAO DESC, CDRELATORIO DESC"),
        { report.code, report.name });
    // The null string means "no row" to the caller, which tests isNull() and not isEmpty().
    return query.next() ? query.value(0).toString() : QString();
}

void store(QSqlDatabase db, const DemoReport &report)
{
    QSqlQuery next = run(db,
        QStringLiteral("SELECT (SELECT COALESCE(MAX(CDRELATORIO), 0) + 1 FROM RELATORIO),"
                       " (SELECT COALESCE(MAX(NRVERSAO), 0) + 1 FROM RELATORIO"
                       " WHERE CDCODREL = ? AND NMRELATORIO = ?)"),
        { report.code, report.name });
    const bool read = next.next();
    const qint64 id = read ? next.value(0).toLongLong() : 1;
    const int version = read ? next.value(1).toInt() : 1;
    next.finish();
    run(db,
        QStringLiteral("INSERT INTO RELATORIO (CDRELATORIO, CDCODREL, NMRELATORIO, DSDEFINICAO,"
                       " DTALTERACAO, NRVERSAO) VALUES (?, ?, ?, ?, ?, ?)"),
        { id, report.code, report.name, report.definition, QDateTime::currentDateTime(), version });
}

} // namespace

DemoReportsInstalled installDemoReports(QSqlDatabase db)
{
    const QList<DemoReport> reports = demoReports();
    const QSet<QString> shipped = shippedVersions();
    DemoReportsInstalled installed;
    run(db, SqlDialect::forDatabase(db)->beginWriteTransaction());
    try {
        for (const DemoReport &report : reports) {
            const QString stored = latestStored(db, report);
            const QString label = QStringLiteral("%1 \"%2\"").arg(report.code, report.name);
            if (stored.isNull()) {
                store(db, report);
                installed.added.append(label);
            } else if (stored != report.definition
                && shipped.contains(
                    report.file + QLatin1Char(' ') + QString::fromLatin1(sha256Hex(stored)))) {
                // A new version, as the designer saves one: the old stays in the history.
                store(db, report);
                installed.updated.append(label);
            }
        }
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    return installed;
}
