#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

// `text` repeated `times` times; empty when `times` is zero or negative.
VRX_EXPORT QString Replicate(const QString &text, int times);
