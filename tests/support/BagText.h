#ifndef UIDATA_TESTS_SUPPORT_BAGTEXT_H
#define UIDATA_TESTS_SUPPORT_BAGTEXT_H

// Bags and JSON text in tests: bags print as the demo host prints them.

#include <string>

#include <json/value.h>

#include "support/BagJson.h"

namespace testsupport {

using support::BagToText;

// Parses `text` as JSON; a null value when it is not valid JSON.
Json::Value ParseJson(const std::string& text);

}  // namespace testsupport

#endif
