/*
 * Defines the process-wide key code, which starts at 0, no key.
 */
#include "services/vrx/KeyPressed.h"

quint16 KeyPressed = 0;
