#ifndef UIDATA_TESTS_SUPPORT_JSONTEXT_H
#define UIDATA_TESTS_SUPPORT_JSONTEXT_H

// JSON values in tests, written as text.

#include <string>

#include <json/value.h>

namespace testsupport {

// `text` parsed as JSON, nested as deep as the text goes (well past the
// bridge's nesting limit); fails the running test when it does not parse.
Json::Value ParseJson(const std::string& text);

}  // namespace testsupport

#endif
