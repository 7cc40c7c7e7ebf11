#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

// A count as the screens show it: thousands apart by a blank ("20 000",
// "1 359"), as pt-BR writes them where a full stop would read as a decimal.
VRX_EXPORT QString GroupedNumber(qint64 number);
