#include "norvane_base/JsonObject.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// Width and precision have at most this many digits: a number then prints in
// at most about 1,300 characters ("%.999f" of 1e308), where "%2147483647f"
// would ask for 2 GiB.
constexpr size_t kMaxFieldDigits = 3;

// True when `format` holds exactly one conversion and it takes a double
// (%f %F %e %E %g %G %a %A, with flags, a width, a precision and an optional
// l), so that passing one double to snprintf is well defined. "%%" is text.
bool IsSingleFloatFormat(const std::string& format) {
    bool fieldsFit = true;
    const auto skipDigits = [&format, &fieldsFit](size_t i) {
        const size_t start = i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i - start > kMaxFieldDigits) fieldsFit = false;
        return i;
    };
    if (format.find('\0') != std::string::npos) return false;  // snprintf would stop there
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
        i = skipDigits(i);
        if (i < format.size() && format[i] == '.') i = skipDigits(i + 1);
        if (i < format.size() && format[i] == 'l') ++i;
        if (i >= format.size() || std::strchr("fFeEgGaA", format[i]) == nullptr) return false;
        ++conversions;
    }
    return conversions == 1 && fieldsFit;
}

// "%.3lf" of a whole number below 2^53 in magnitude, as snprintf prints it:
// the configuration's order values are such numbers, read with that format.
// False for any other number or format.
bool FormatWholeNumber(double number, const std::string& format, std::string& text) {
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53: every whole number below is exact
    if (format != "%.3lf" || !(std::fabs(number) < kExactLimit) || std::trunc(number) != number) return false;
    const long long whole = static_cast<long long>(std::fabs(number));
    text = std::signbit(number) ? "-" : "";  // -0.0 prints as "-0.000"
    text += std::to_string(whole);
    text += std::localeconv()->decimal_point;  // as snprintf, the locale's
    text += "000";
    return true;
}

std::string FormatNumber(double number, const std::string& format) {
    std::string whole;
    if (FormatWholeNumber(number, format, whole)) return whole;
    if (!IsSingleFloatFormat(format)) return std::string();
    // Most numbers fit the stack buffer, so that they are printed once; a longer
    // result (1e308 with "%.3lf" prints 313 characters) is printed again into
    // a buffer of its size.
    char shortText[64];
    const int length = std::snprintf(shortText, sizeof shortText, format.c_str(), number);
    if (length <= 0) return std::string();
    if (static_cast<size_t>(length) < sizeof shortText) return std::string(shortText, static_cast<size_t>(length));
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), number);
    return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

CJsonObject::CJsonObject(const Json::Value& value) : m_pValue(&value) {}

bool CJsonObject::GetAllJsonObject(std::map<std::string, CJsonObject>& members) const {
    if (!m_pValue->isObject()) return false;
    members.clear();
    // jsoncpp keeps members in the byte order of their names, which is the
    // map's order: each goes in at the end, without a search.
    for (auto it = m_pValue->begin(), end = m_pValue->end(); it != end; ++it) {
        members.emplace_hint(members.end(), std::piecewise_construct, std::forward_as_tuple(it.name()),
                             std::forward_as_tuple(*it));
    }
    return true;
}

std::string CJsonObject::GetValue(std::string key, std::string format) const {
    if (!m_pValue->isObject()) return std::string();
    const Json::Value* member = m_pValue->find(key.data(), key.data() + key.size());
    if (member == nullptr) return std::string();
    switch (member->type()) {
        case Json::stringValue: return member->asString();
        case Json::booleanValue: return member->asBool() ? "true" : "false";
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue: return FormatNumber(member->asDouble(), format);
        default: return std::string();
    }
}
