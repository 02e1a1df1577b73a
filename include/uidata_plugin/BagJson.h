#ifndef UIDATA_PLUGIN_BAGJSON_H
#define UIDATA_PLUGIN_BAGJSON_H

// CUIData <-> JSON text, for the demo host, the example plug-ins and the
// tests: requests come in as JSON objects, and every bag in a trace prints as
// compact JSON.

#include <string>

#include <json/value.h>

#include "norvane_base/UIData.h"

namespace support {

// The bag as compact JSON, keys in ascending order: strings, booleans and
// nested bags (as objects; "..." below 32 levels, so a bag stored inside
// itself prints too).
std::string BagToText(const CUIData& bag);

// Parses one request line, a JSON object whose members are strings, booleans
// or objects of the same kind (nested bags, stored shared under their key),
// into `request`. On failure returns false with the reason in `whyNot` and
// leaves `request` unchanged.
bool ParseRequest(const std::string& line, CUIData& request, std::string& whyNot);

// Writes `text` and a line end to standard output and flushes it, so that the
// lines of the host and of the plug-in modules appear in call order.
void PrintLine(const std::string& text);

}  // namespace support

#endif
