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
// nested bags as objects, each bag's data once: where it is met again it
// prints as "(shared: printed at KEY.KEY)". Below 32 levels and after 10,000
// bags a bag prints as "...". To tell shared data, a nested bag holds a mark
// under its first key while it is compared, and its own value again before
// this returns: not for bags that another thread uses meanwhile.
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
