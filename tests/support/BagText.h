#ifndef UIDATA_TESTS_SUPPORT_BAGTEXT_H
#define UIDATA_TESTS_SUPPORT_BAGTEXT_H

// Bags in tests print as the demo host prints them.

#include "uidata_plugin/BagJson.h"

namespace testsupport {

using support::BagToText;

}  // namespace testsupport

#endif
