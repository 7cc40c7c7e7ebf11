/*
 * Gives KRDHELP_EXPORT its export form when KRDHELP_BUILD is defined, its import form otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(KRDHELP_BUILD)
#define KRDHELP_EXPORT Q_DECL_EXPORT
#else
#define KRDHELP_EXPORT Q_DECL_IMPORT
#endif
