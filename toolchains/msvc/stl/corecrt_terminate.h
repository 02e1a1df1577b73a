// The Universal CRT's declarations of terminate and its handlers, which
// Wine's headers have in eh.h.
#pragma once
#include <eh.h>
