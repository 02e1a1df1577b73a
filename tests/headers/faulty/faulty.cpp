// The source through which check-public-headers.sh reads Faulty.h.
#include "Faulty.h"
