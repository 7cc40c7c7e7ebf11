/*
 * Exports the form class while DADOSGERREL_BUILD is defined and imports it otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(DADOSGERREL_BUILD)
#define DADOSGERREL_EXPORT Q_DECL_EXPORT
#else
#define DADOSGERREL_EXPORT Q_DECL_IMPORT
#endif
