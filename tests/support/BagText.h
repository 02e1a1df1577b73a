#ifndef UIDATA_TESTS_SUPPORT_BAGTEXT_H
#define UIDATA_TESTS_SUPPORT_BAGTEXT_H

// CUIData <-> JSON, for test programs that print bags and build requests.

#include <string>

#include <json/value.h>

#include "host/UIData.h"

namespace testsupport {

// The bag as compact JSON, keys in ascending order: strings, booleans and
// nested bags (objects). Bags nested deeper than a few levels print as "...".
std::string BagToText(const CUIData& bag);

// Stores the members of the JSON object `object` in `bag`: strings, booleans,
// and objects as nested bags stored shared. Other kinds are skipped.
void JsonToBag(const Json::Value& object, CUIData& bag);

// Parses `text` as JSON; a null value when it is not valid JSON.
Json::Value ParseJson(const std::string& text);

}  // namespace testsupport

#endif
