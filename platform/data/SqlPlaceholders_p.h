#pragma once

#include <QList>
#include <QString>

// The ":NAME" placeholders of an SQL text, every occurrence in text order,
// each with the name as spelled there (without the colon). Texts inside
// single or double quotes and "::" casts are skipped, the way Qt's own
// placeholder rewriting reads the text.
QStringList scanSqlPlaceholders(const QString &sql);

// The same text with the n-th placeholder (in text order) written "$n", the
// numbered form PostgreSQL takes; `names` gets the name of each.
QString numberSqlPlaceholders(const QString &sql, QStringList *names);
