/*
 * Runs an SQL statement and copies its whole result into the dataset's rows. SetSQL derives the
 * parameters, Open binds them, maps result columns to fields, fetches, and only then fills the
 * dataset. Fields made from the result are marked by m_defaultFields so that Close removes them
 * and leaves declared ones alone.
 */
#include "platform/data/TSqlQuery.h"

#include "platform/data/FieldValue_p.h"
#include "platform/data/SqlPlaceholders_p.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace {

int columnOf(const QSqlRecord &record, const QString &fieldName)
{
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TSqlQuery::TSqlQuery(QObject *parent)
    : TDataSet(parent)
{ }

QSqlDatabase TSqlQuery::connection() const
{
    if (m_db.isValid())
        return m_db;
    const QString defaultName = QString::fromLatin1(QSqlDatabase::defaultConnection);
    if (!QSqlDatabase::contains(defaultName))
        return QSqlDatabase();
    // Passing false stops the lookup from opening the connection; Open checks for that itself.
    return QSqlDatabase::database(defaultName, false);
}

void TSqlQuery::SetSQL(const QString &sql)
{
    if (sql == m_sql)
        return;
    Close();
    m_sql = sql;
    // The old list is copied before clearing so that values survive for names still present, in
    // any letter case. Names that are gone lose their values.
    const TParams previous = m_params;
    m_params.Clear();
    for (const QString &name : TParams::placeholdersOf(sql)) {
        TParam &param = m_params.Add(name);
        if (const TParam *kept = previous.FindParam(name))
            param.SetValue(kept->Value());
    }
}

void TSqlQuery::Open()
{
    if (Active())
        return;
    const QSqlDatabase db = connection();
    if (!db.isValid())
        fail(QStringLiteral("has no database connection"), QString());
    if (!db.isOpen())
        fail(QStringLiteral("cannot run on the closed connection \"%1\"").arg(db.connectionName()),
            QString());

    QSqlQuery query(db);
    // The rows are read once, front to back, so the driver need not keep earlier ones for going
    // back.
    query.setForwardOnly(true);
    if (!query.prepare(m_sql))
        fail(QStringLiteral("failed"), query.lastError().text());
    bindParams(query, m_sql, m_params);
    if (!query.exec())
        fail(QStringLiteral("failed"), query.lastError().text());

    const QSqlRecord record = query.record();
    const bool defaultFields = Fields().isEmpty();
    QList<int> columns;
    if (defaultFields) {
        for (int i = 0; i < record.count(); ++i)
            columns.append(i);
    } else {
        // Each entry is the result column for the field at the same position. Fields B, A over a
        // result A, B give {1, 0}, so fetched rows follow field order, as value() expects.
        for (const TField *field : Fields()) {
            const int column = columnOf(record, field->FieldName());
            if (column < 0)
                fail(QStringLiteral("has no result column for field '%1'").arg(field->FieldName()),
                    QString());
            columns.append(column);
        }
    }

    QList<QVariantList> fetched;
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int column : columns)
            row.append(
                defaultFields ? query.value(column) : toStringFieldValue(query.value(column)));
        fetched.append(std::move(row));
    }
    // next() returns false both at the end and on an error; this check keeps a broken fetch from
    // passing as a short result.
    if (query.lastError().isValid())
        fail(QStringLiteral("failed while fetching rows"), query.lastError().text());

    // Fields are created only after the fetch has succeeded, so a failing statement leaves the
    // dataset closed with no leftover fields. A driver may report a negative length when it is
    // unknown, which becomes size 0.
    if (defaultFields) {
        const QStringList names = uniqueColumnNames(record);
        for (int i = 0; i < names.size(); ++i)
            AddField(names.at(i), qMax(0, record.field(i).length()));
        m_defaultFields = true;
    }
    setRows(std::move(fetched));
    setActive(true);
}

void TSqlQuery::Close()
{
    // Rows go first, so the model never shows rows of a result whose fields are already deleted.
    TDataSet::Close();
    if (m_defaultFields) {
        clearFields();
        m_defaultFields = false;
    }
}

void TSqlQuery::bindParams(QSqlQuery &query, const QString &sql, const TParams &params)
{
    // Each spelling is bound on its own: the drivers match names exactly.
    QStringList bound;
    for (const QString &spelling : scanSqlPlaceholders(sql)) {
        // For ":ID", ":Id", ":ID" this binds twice, once per spelling, and both take the same
        // parameter because FindParam ignores case.
        if (bound.contains(spelling))
            continue;
        bound.append(spelling);
        const TParam *param = params.FindParam(spelling);
        query.bindValue(QLatin1Char(':') + spelling, param ? param->Value() : QVariant());
    }
}

QStringList TSqlQuery::uniqueColumnNames(const QSqlRecord &record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i) {
        const QString base = record.fieldName(i).isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1)
                                                           : record.fieldName(i);
        QString name = base;
        // The suffix grows until the name is free: X, X, x become X, X_1, x_2, since "x_1" already
        // clashes with X_1. AddField would throw on a duplicate.
        for (int n = 1; names.contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        names.append(name);
    }
    return names;
}

QString TSqlQuery::firstLine() const
{
    for (const QString &line : m_sql.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return QString();
}

// Builds one message from the query's name, the problem, the database's text if there is one, and
// the statement's first non-blank line. Parameter values are not included.
void TSqlQuery::fail(const QString &what, const QString &detail) const
{
    const QString name = objectName().isEmpty() ? QStringLiteral("(unnamed)") : objectName();
    QString message = QStringLiteral("Query '%1' %2").arg(name, what);
    if (!detail.trimmed().isEmpty())
        message += QStringLiteral(": ") + detail.trimmed();
    message += QStringLiteral(" [statement: %1]").arg(firstLine());
    throw std::runtime_error(message.toStdString());
}
