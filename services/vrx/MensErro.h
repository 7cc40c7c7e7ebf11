#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>
#include <exception>

// The library's own abort: thrown after a user message has been shown, to
// abandon the current action. The handler guard swallows it silently.
class VRX_EXPORT EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "action abandoned"; }
};

// Shows `text` as an error through the message sink; with `abort` True it then
// throws EAbort and never returns. With False it only shows the message.
VRX_EXPORT void MensErro(const QString &text, bool abort);
