#pragma once

#include "platform/data/DatabaseUrl.h"
#include "tests/common/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <stdexcept>

// The first column of a query on the shared small demo database, read as text;
// `bound` values go to the query's positional placeholders in order.
inline QStringList demoColumn(const QString &sql, const QVariantList &bound = {})
{
    const QString connectionName = QStringLiteral("vrx-demo-read");
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName)
        : DatabaseUrl::parse(TestDatabase::sharedDemoUrl()).open(connectionName);
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : bound)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}
