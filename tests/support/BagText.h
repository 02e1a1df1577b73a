#ifndef UIDATA_TESTS_SUPPORT_BAGTEXT_H
#define UIDATA_TESTS_SUPPORT_BAGTEXT_H

// Bags in tests print as the demo host prints them.

#include "examples/host/BagJson.h"

namespace testsupport {

using demo::BagToText;

}  // namespace testsupport

#endif
