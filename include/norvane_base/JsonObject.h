#ifndef NORVANE_BASE_JSONOBJECT_H
#define NORVANE_BASE_JSONOBJECT_H

// CJsonObject: a read-only view of a Json::Value. It holds a pointer to the
// value, which the caller keeps alive for as long as the view is used.

#include <map>
#include <string>

#include <json/value.h>

#include "norvane_base/NorvaneBaseApi.h"

NORVANE_BASE_LAYOUT_BEGIN

class NORVANE_BASE_API CJsonObject {
public:
    explicit CJsonObject(const Json::Value& value);

    // If the viewed value is a JSON object, replaces the content of `members`
    // with one view per member, keyed by member name, and returns true.
    // Otherwise (null, array, scalar) returns false and leaves `members` alone.
    bool GetAllJsonObject(std::map<std::string, CJsonObject>& members) const;

    // The member `key` of the viewed object as text: a string member as it is,
    // a boolean as "true" or "false", a number printed with `format`, which
    // must hold exactly one floating-point conversion such as "%.3lf", with a
    // width and a precision of at most three digits.
    // Empty for a missing member, a null, array or object member, a value that
    // is not an object, or a format that is not of that shape.
    std::string GetValue(std::string key, std::string format) const;

private:
    const Json::Value* m_pValue;
};

NORVANE_BASE_LAYOUT_END

#endif
