#pragma once

#include "tests/common/TestPaths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// One run of the built krd-db: its exit code (-1 when it crashed or did not
// finish) and what it printed, trimmed.
struct KrdDbRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline KrdDbRun runKrdDb(const QStringList &arguments)
{
    QProcess process;
    process.start(TestPaths::binDir() + QStringLiteral("/krd-db"), arguments);
    KrdDbRun run;
    if (!process.waitForFinished(120000)) {
        run.err = QStringLiteral("krd-db did not finish: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}
