#pragma once

#include "platform/reports/krdreports_export.h"

#include <QString>
#include <stdexcept>

// A report that cannot be loaded, run or written: a malformed definition, a
// query that fails, a parameter the report does not declare, a file that
// cannot be written. The message is the user's text (what failed, on what).
class KRDREPORTS_EXPORT ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};
