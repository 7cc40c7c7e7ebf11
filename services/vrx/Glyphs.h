#pragma once

#include "services/vrx/vrx_export.h"

#include <QPixmap>

// The library's small button pictures, drawn when first asked for.
class VRX_EXPORT Glyphs
{
public:
    // A pointing hand, two 16 x 16 states side by side: in colour (enabled)
    // and greyed (disabled). The picture of the lookup and picker buttons.
    static QPixmap pointingHand();
    // A calendar page with a downward arrow, 16 x 16: the date editor's button.
    static QPixmap calendar();
    // The disabled look of a picture: its dark pixels in shadow grey over a
    // white copy one pixel down and right, the light ones left out.
    static QPixmap greyed(const QPixmap &picture);
    // The two states of a picture as (enabled | disabled) side by side.
    static QPixmap twoStates(const QPixmap &enabled);
};
