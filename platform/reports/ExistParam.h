#pragma once

#include "platform/reports/krdreports_export.h"

#include <QString>

class TParams;

// True when the report's parameter list holds a parameter named `name`
// (in any letter case).
KRDREPORTS_EXPORT bool ExistParam(const TParams &params, const QString &name);
