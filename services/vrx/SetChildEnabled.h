#pragma once

#include "services/vrx/vrx_export.h"

class QWidget;

// Enables or disables every widget inside `container`, at any depth; the
// container itself is left as it is. A null container does nothing.
VRX_EXPORT void SetChildEnabled(QWidget *container, bool enabled);
