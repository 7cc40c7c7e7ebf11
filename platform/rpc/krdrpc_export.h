/*
 * Exports the rpc classes when KRDRPC_BUILD is defined, otherwise imports them.
 */
#pragma once

#include <QtGlobal>

#if defined(KRDRPC_BUILD)
#define KRDRPC_EXPORT Q_DECL_EXPORT
#else
#define KRDRPC_EXPORT Q_DECL_IMPORT
#endif
