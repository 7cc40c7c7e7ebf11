#include "KeyPressed.h"

quint16 KeyPressed = 0;
