#pragma once

// Keys of the general settings table PARAMGERAL (CDPARAM -> DSVALOR) that the
// programs read. The host and the server read the same names from here.
namespace ParamKeys {

// Edit picture of product tree codes (PRODUTO.CDARVPROD), e.g. "99.99.999":
// one '9' per digit, a '.' between levels. CDARVPROD is stored without the dots
// and a product at level N holds the digits up to the end of level N.
inline constexpr char productPicture[] = "PICT_PRODUTO";

// Edit picture of dish codes (PRATO.CDPRATO), e.g. "999.9999", same rules.
inline constexpr char dishPicture[] = "PICT_PRATO";

// Demo databases only: the scale ("small", "medium", "large") and the seed
// that produced the data.
inline constexpr char demoScale[] = "DEMO_ESCALA";
inline constexpr char demoSeed[] = "DEMO_SEMENTE";

} // namespace ParamKeys
