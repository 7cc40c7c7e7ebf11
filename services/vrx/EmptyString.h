#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

// True for an empty text or one made only of blanks (spaces, tabs, line breaks).
VRX_EXPORT bool EmptyString(const QString &text);
