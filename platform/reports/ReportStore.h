#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// One stored version of a report (a row of RELATORIO).
struct KRDREPORTS_EXPORT StoredReport
{
    qint64 id = 0; // CDRELATORIO
    QString code; // CDCODREL, such as "KRD063"
    QString name; // NMRELATORIO
    QDateTime changedAt; // DTALTERACAO
    int version = 0; // NRVERSAO: 1, 2, 3... per code and name; 0 when unknown
    QString operatorCode; // CDOPERADOR: who saved it; blank when unknown
};

// The reports stored in table RELATORIO. A report is known by its code and
// name; every save adds a new version (a new row), so no earlier definition is
// ever overwritten, and the newest version (latest DTALTERACAO, then highest
// CDRELATORIO) is the one that runs. All values are bound parameters.
// Throws ReportError with the database's message when a statement fails.
class KRDREPORTS_EXPORT ReportStore
{
public:
    explicit ReportStore(const QSqlDatabase &db);

    // The newest version of each report of `code`, ordered by name.
    QList<StoredReport> list(const QString &code) const;
    QStringList names(const QString &code) const;

    // The newest version's definition; throws ReportError when there is none.
    ReportDefinition load(const QString &code, const QString &name) const;
    ReportDefinition loadVersion(qint64 id) const;
    // Every stored version of report `name` of `code`, the newest first.
    QList<StoredReport> versions(const QString &code, const QString &name) const;

    // Stores `def` as a new version of report `name` of `code`, changed now
    // by `operatorCode`, numbered one past the report's highest number. When
    // `def` is what the newest version holds, the new one keeps that text
    // byte for byte (as written by hand or shipped).
    // The name is trimmed and must not be blank (at most 80 characters); the
    // code at most 10, the operator at most 10.
    StoredReport saveVersion(const QString &code, const QString &name, const ReportDefinition &def,
        const QString &operatorCode);
    // saveVersion() without an operator; returns the new version's id.
    qint64 save(const QString &code, const QString &name, const ReportDefinition &def);

private:
    std::optional<QString> newestText(const QString &code, const QString &name) const;
    QString textToStore(
        const QString &code, const QString &name, const ReportDefinition &def) const;

    QSqlDatabase m_db;
};
