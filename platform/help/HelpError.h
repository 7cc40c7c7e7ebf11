#pragma once

#include "platform/help/krdhelp_export.h"

#include <QString>
#include <stdexcept>

// A help topic that cannot be shown; the message names the topic and where
// it was looked for.
class KRDHELP_EXPORT HelpError : public std::runtime_error
{
public:
    explicit HelpError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};
