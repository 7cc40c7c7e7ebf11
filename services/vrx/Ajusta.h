#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

// Brings `text` to exactly `length` characters (empty when `length` <= 0).
// The fill rule, chosen so that an adjusted code compares soundly with the
// stored codes of that width:
//  1. A text whose non-blank part is all digits is taken without its
//     surrounding blanks: a typed " 12" is the number 12.
//  2. Longer than `length`: its first `length` characters.
//  3. All digits: zeros on the left, so a typed group code "1" equals the
//     stored "0000000001".
//  4. One character repeated (such as the range bounds "0" and "z"): that
//     character repeated to `length`, so "0" gives the lowest and "z" the
//     highest code of that width.
//  5. Any other text: blanks on the right.
VRX_EXPORT QString Ajusta(const QString &text, int length);
