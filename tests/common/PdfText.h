#pragma once

#include <QProcess>
#include <QString>

// The text of a PDF file as a reader extracts it (pdftotext, its layout
// kept); empty when the file cannot be read.
inline QString pdfText(const QString &file)
{
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), file, QStringLiteral("-") });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
