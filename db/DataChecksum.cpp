/*
 * Feeds each reference table into one SHA-256 and returns the digest in hex. compute() refuses a
 * database without a schema, then calls addTable() in list order on a shared hash object;
 * addTable() turns each field into text with canonical(), sorts the finished rows and adds them.
 * Changing the field text, the separators or the table order changes the checksum of unchanged
 * data.
 */
#include "db/DataChecksum.h"

#include "db/DbError.h"
#include "db/Migrations.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace {

constexpr char fieldSeparator = '\x1f';
constexpr char nullMarker[] = "\\N";

QByteArray canonical(const QVariant &value)
{
    if (value.isNull())
        return QByteArray(nullMarker);
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits make 2.50 and 2.5 both come out as 2.5.
        return QByteArray::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

void addTable(QCryptographicHash &hash, QSqlDatabase &db, const Schema::ReferenceTable &table)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Asks the driver for NUMERIC values as double, so they reach the double branch of canonical()
    // rather than arriving as text.
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // Table and key names come from our own schema list, never from outside.
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                            .arg(table.name, table.key.join(QLatin1Char(',')));
    if (!query.exec(sql))
        throw DbError(QStringLiteral("cannot read table %1 for the checksum: %2")
                          .arg(table.name, query.lastError().text()));
    const int columns = query.record().count();
    std::vector<QByteArray> rows;
    while (query.next()) {
        QByteArray row;
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                row += fieldSeparator;
            row += canonical(query.value(i));
        }
        rows.push_back(row);
    }
    // The engines' collations may order keys differently; byte order does not.
    std::sort(rows.begin(), rows.end());
    // The name marks where a table starts, so even an empty table contributes and equal rows in
    // different tables hash differently.
    hash.addData(table.name.toUtf8() + '\n');
    for (const QByteArray &row : rows) {
        hash.addData(row);
        hash.addData(QByteArrayView("\n", 1));
    }
}

} // namespace

QString DataChecksum::compute(QSqlDatabase db)
{
    if (Migrations::currentVersion(db) == 0)
        throw DbError(QStringLiteral("the database has no schema: nothing to checksum"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Schema::ReferenceTable &table : Schema::referenceTables())
        addTable(hash, db, table);
    return QString::fromLatin1(hash.result().toHex());
}
