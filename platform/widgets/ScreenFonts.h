#pragma once

#include "platform/widgets/krdwidgets_export.h"

// The screens' layouts are measured in the Windows font they were drawn
// with, "MS Sans Serif". Its fallback on these machines (DejaVu Sans) is wide
// and clips captions in fixed geometry, so it is substituted by the metric
// look-alike Liberation Sans. Safe to call more than once.
KRDWIDGETS_EXPORT void substituteScreenFonts();
