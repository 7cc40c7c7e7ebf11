#include "platform/reports/ReportStore.h"

#include "platform/data/SqlDialect.h"
#include "platform/reports/ReportError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr int maxNameLength = 80;
constexpr int maxCodeLength = 10;
constexpr int maxOperatorLength = 10;
constexpr int saveAttempts = 3;

[[noreturn]] void fail(const QString &what, const QSqlQuery &query)
{
    throw ReportError(QStringLiteral("%1: %2").arg(what, query.lastError().text()));
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    if (!db.isValid() || !db.isOpen())
        throw ReportError(QStringLiteral(
            "Os relatórios não estão disponíveis: não há conexão aberta com o banco de dados."));
    QSqlQuery query(db);
    if (!query.prepare(sql))
        fail(QStringLiteral("Não foi possível preparar a consulta dos relatórios"), query);
    return query;
}

// Accepts the timestamp as a date-time value or as ISO text, since the type that comes back
// depends on the database driver; text that does not parse gives an invalid QDateTime.
QDateTime stampOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

bool exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

} // namespace

ReportStore::ReportStore(const QSqlDatabase &db)
    : m_db(db)
{ }

namespace {

// A row of SELECT versionColumns.
StoredReport storedOf(const QSqlQuery &query, const QString &code)
{
    return { query.value(0).toLongLong(), code, query.value(1).toString(), stampOf(query.value(2)),
        query.value(3).toInt(), query.value(4).toString() };
}

const QString versionColumns
    = QStringLiteral("CDRELATORIO, NMRELATORIO, DTALTERACAO, NRVERSAO, CDOPERADOR");

} // namespace

QList<StoredReport> ReportStore::list(const QString &code) const
{
    QSqlQuery query = prepared(m_db,
        QStringLiteral("SELECT %1 FROM RELATORIO WHERE CDCODREL = :CODE"
                       " ORDER BY NMRELATORIO, DTALTERACAO DESC, CDRELATORIO DESC")
            .arg(versionColumns));
    query.bindValue(QStringLiteral(":CODE"), code);
    if (!query.exec())
        fail(QStringLiteral("Não foi possível ler a lista de relatórios de %1").arg(code), query);
    QList<StoredReport> reports;
    while (query.next()) {
        const QString name = query.value(1).toString();
        if (!reports.isEmpty() && reports.last().name == name)
            continue; // an older version
        reports.append(storedOf(query, code));
    }
    return reports;
}

QList<StoredReport> ReportStore::versions(const QString &code, const QString &name) const
{
    QSqlQuery query = prepared(m_db,
        QStringLiteral("SELECT %1 FROM RELATORIO WHERE CDCODREL = :CODE AND NMRELATORIO = :NAME"
                       " ORDER BY DTALTERACAO DESC, CDRELATORIO DESC")
            .arg(versionColumns));
    query.bindValue(QStringLiteral(":CODE"), code);
    query.bindValue(QStringLiteral(":NAME"), name.trimmed());
    if (!query.exec())
        fail(
            QStringLiteral("Não foi possível ler as versões do relatório \"%1\"").arg(name), query);
    QList<StoredReport> versions;
    while (query.next())
        versions.append(storedOf(query, code));
    return versions;
}

QStringList ReportStore::names(const QString &code) const
{
    QStringList names;
    for (const StoredReport &report : list(code))
        names.append(report.name);
    return names;
}

std::optional<QString> ReportStore::newestText(const QString &code, const QString &name) const
{
    QSqlQuery query = prepared(m_db,
        QStringLiteral("SELECT DSDEFINICAO FROM RELATORIO"
                       " WHERE CDCODREL = :CODE AND NMRELATORIO = :NAME"
                       " ORDER BY DTALTERACAO DESC, CDRELATORIO DESC"));
    query.bindValue(QStringLiteral(":CODE"), code);
    query.bindValue(QStringLiteral(":NAME"), name);
    if (!query.exec())
        fail(QStringLiteral("Não foi possível ler o relatório \"%1\"").arg(name), query);
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

ReportDefinition ReportStore::load(const QString &code, const QString &name) const
{
    const std::optional<QString> text = newestText(code, name);
    if (!text)
        throw ReportError(
            QStringLiteral("O relatório \"%1\" (%2) não está cadastrado.").arg(name, code));
    return ReportDefinition::fromJson(text->toUtf8());
}

ReportDefinition ReportStore::loadVersion(qint64 id) const
{
    QSqlQuery query = prepared(
        m_db, QStringLiteral("SELECT DSDEFINICAO FROM RELATORIO WHERE CDRELATORIO = :ID"));
    query.bindValue(QStringLiteral(":ID"), id);
    if (!query.exec())
        fail(QStringLiteral("Não foi possível ler o relatório %1").arg(id), query);
    if (!query.next())
        throw ReportError(QStringLiteral("O relatório %1 não está cadastrado.").arg(id));
    return ReportDefinition::fromJson(query.value(0).toString().toUtf8());
}

qint64 ReportStore::save(const QString &code, const QString &name, const ReportDefinition &def)
{
    return saveVersion(code, name, def, QString()).id;
}

// The newest version's own text when `def` is what it holds (a report saved
// without edits keeps its bytes, and so the digest by which an unedited
// shipped report is known), the definition's JSON otherwise.
QString ReportStore::textToStore(
    const QString &code, const QString &name, const ReportDefinition &def) const
{
    const QByteArray json = def.toJson();
    const std::optional<QString> newest = newestText(code, name);
    if (!newest)
        return QString::fromUtf8(json);
    try {
        if (ReportDefinition::fromJson(newest->toUtf8()).toJson() == json)
            return *newest;
    } catch (const ReportError &) {
        // a newest version the engine cannot read: the new one is written anew
    }
    return QString::fromUtf8(json);
}

StoredReport ReportStore::saveVersion(const QString &code, const QString &name,
    const ReportDefinition &def, const QString &operatorCode)
{
    const QString cleanName = name.trimmed();
    if (cleanName.isEmpty())
        throw ReportError(QStringLiteral("Informe o nome do relatório."));
    if (cleanName.size() > maxNameLength)
        throw ReportError(QStringLiteral("O nome do relatório tem %1 caracteres; o máximo é %2.")
                              .arg(cleanName.size())
                              .arg(maxNameLength));
    if (code.trimmed().isEmpty() || code.size() > maxCodeLength)
        throw ReportError(QStringLiteral("Código de relatório inválido: \"%1\".").arg(code));
    if (operatorCode.size() > maxOperatorLength)
        throw ReportError(QStringLiteral("Código de operador inválido: \"%1\".").arg(operatorCode));
    const QString definition = textToStore(code, cleanName, def);
    const QString begin = SqlDialect::forDatabase(m_db)->beginWriteTransaction();

    // The new id and number are the highest plus one, taken inside the write
    // transaction; a writer elsewhere that took the same first makes the
    // insert fail (the id is the key, the number unique per report), and the
    // save is tried again.
    for (int attempt = 1;; ++attempt) {
        if (!exec(m_db, begin))
            throw ReportError(QStringLiteral("Não foi possível gravar o relatório \"%1\": %2")
                                  .arg(cleanName, m_db.lastError().text()));
        QSqlQuery next = prepared(m_db,
            QStringLiteral("SELECT (SELECT COALESCE(MAX(CDRELATORIO), 0) + 1 FROM RELATORIO),"
                           " (SELECT COALESCE(MAX(NRVERSAO), 0) + 1 FROM RELATORIO"
                           " WHERE CDCODREL = :CODE AND NMRELATORIO = :NAME)"));
        next.bindValue(QStringLiteral(":CODE"), code);
        next.bindValue(QStringLiteral(":NAME"), cleanName);
        QSqlQuery insert = prepared(m_db,
            QStringLiteral("INSERT INTO RELATORIO (CDRELATORIO, CDCODREL, NMRELATORIO,"
                           " DSDEFINICAO, DTALTERACAO, NRVERSAO, CDOPERADOR)"
                           " VALUES (:ID, :CODE, :NAME, :DEF, :CHANGED, :VERSION, :OPERATOR)"));
        if (next.exec() && next.next()) {
            StoredReport stored { next.value(0).toLongLong(), code, cleanName,
                QDateTime::currentDateTime(), next.value(1).toInt(), operatorCode };
            next.finish();
            insert.bindValue(QStringLiteral(":ID"), stored.id);
            insert.bindValue(QStringLiteral(":CODE"), code);
            insert.bindValue(QStringLiteral(":NAME"), cleanName);
            insert.bindValue(QStringLiteral(":DEF"), definition);
            insert.bindValue(QStringLiteral(":CHANGED"), stored.changedAt);
            insert.bindValue(QStringLiteral(":VERSION"), stored.version);
            insert.bindValue(QStringLiteral(":OPERATOR"),
                operatorCode.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : operatorCode);
            if (insert.exec()) {
                insert.finish();
                if (exec(m_db, QStringLiteral("COMMIT")))
                    return stored;
            }
        }
        const QString error
            = insert.lastError().isValid() ? insert.lastError().text() : next.lastError().text();
        exec(m_db, QStringLiteral("ROLLBACK"));
        if (attempt == saveAttempts)
            throw ReportError(QStringLiteral("Não foi possível gravar o relatório \"%1\": %2")
                                  .arg(cleanName, error));
    }
}
