/*
 * Makes KRDREPORTS_EXPORT export symbols while the library itself is built, and import them for
 * its users.
 */
#pragma once

#include <QtGlobal>

#if defined(KRDREPORTS_BUILD)
#define KRDREPORTS_EXPORT Q_DECL_EXPORT
#else
#define KRDREPORTS_EXPORT Q_DECL_IMPORT
#endif
