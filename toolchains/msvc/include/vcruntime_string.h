// The memory functions that Visual C++ declares in vcruntime_string.h; Wine
// declares them in string.h.
#pragma once
#include <string.h>
