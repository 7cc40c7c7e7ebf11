#pragma once

#include "services/vrx/vrx_export.h"

#include <QtGlobal>

// The key code of the last key that opened a picker from the keyboard (for
// example 117 for F6, 120 for F9), or 0. The screen sets it before calling the
// list picker; the picker reads it and resets it to 0.
VRX_EXPORT extern quint16 KeyPressed;
