#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// The database a benchmark measures on, opened as `connection`: the one
// `url` names, or, when `url` is empty, the large demo scale loaded into a
// SQLite file in `dir` (its time told on stderr), whose URL `url` then holds.
QSqlDatabase openBenchDatabase(QString &url, const QTemporaryDir &dir, const QString &connection);
