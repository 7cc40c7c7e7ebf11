/*
 * Exports the marked symbols when KRDWIDGETS_BUILD is defined, otherwise imports them.
 */
#pragma once

#include <QtGlobal>

#if defined(KRDWIDGETS_BUILD)
#define KRDWIDGETS_EXPORT Q_DECL_EXPORT
#else
#define KRDWIDGETS_EXPORT Q_DECL_IMPORT
#endif
