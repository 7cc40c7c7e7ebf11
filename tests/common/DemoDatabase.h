#pragma once

#include <QString>

// The small demo database (scale "small", seed 1) as a temporary SQLite file,
// for tests that need realistic reference data.
//
// It is created through the demo loader on first use and shared by the whole
// test process; its folder is removed when the process ends. Tests that
// only read may open path() directly; a test that writes takes a private
// copy with copyTo(). Throws DbError / std::runtime_error when it cannot be
// created.
namespace DemoDatabase {

QString path(); // the shared file; do not write to it
QString url(); // "sqlite:" + path()

// Copies the shared file to `filePath` (replacing it) and returns the URL of
// the copy, which the caller owns.
QString copyTo(const QString &filePath);

} // namespace DemoDatabase
