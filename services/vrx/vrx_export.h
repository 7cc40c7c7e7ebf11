/*
 * Exports marked symbols while VRX_BUILD is defined and imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(VRX_BUILD)
#define VRX_EXPORT Q_DECL_EXPORT
#else
#define VRX_EXPORT Q_DECL_IMPORT
#endif
