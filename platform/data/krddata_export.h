/*
 * Gives KRDDATA_EXPORT its export form when KRDDATA_BUILD is defined, its import form otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(KRDDATA_BUILD)
#define KRDDATA_EXPORT Q_DECL_EXPORT
#else
#define KRDDATA_EXPORT Q_DECL_IMPORT
#endif
