#include "platform/rpc/InternalFailure.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

namespace {
Q_LOGGING_CATEGORY(lcFailure, "krd.rpc.failure", QtInfoMsg)
} // namespace

namespace rpc {

namespace {

// SQLite's SQLITE_FULL and PostgreSQL's disk_full (53100) as their drivers word them.
bool isDiskFull(const QString &details)
{
    return details.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive)
        || details.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)
        || details.contains(QLatin1String("53100"));
}

QString newCorrelationId()
{
    // Keeps 40 random bits, which is ten hexadecimal digits at most, and pads shorter numbers with
    // zeros: 0x1f becomes "000000001f".
    return QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 16)
        .rightJustified(10, QLatin1Char('0'));
}

} // namespace

QString internalFailureText(const QString &correlationId)
{
    return QStringLiteral(
        "Falha no servidor de aplicação (ocorrência %1). Detalhes no registro do servidor.")
        .arg(correlationId);
}

QString diskFullText()
{
    return QStringLiteral("Sem espaço no servidor de banco de dados.");
}

QString reportInternalFailure(const QString &where, const QString &details)
{
    const QString id = newCorrelationId();
    QString line = details;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qCWarning(lcFailure).noquote() << "failure" << id << "in" << where << ":" << line;
    // The disk-full text carries no id, yet the line just logged still has one.
    return isDiskFull(details) ? diskFullText() : internalFailureText(id);
}

} // namespace rpc
