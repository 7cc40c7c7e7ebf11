#include "tests/common/TestPaths.h"
