// CJsonObject: listing an object's members and reading a member as text.

#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "norvane_base/JsonObject.h"
#include "tests/support/JsonText.h"

namespace {

using testsupport::ParseJson;

std::vector<std::string> KeysOf(const std::map<std::string, CJsonObject>& members) {
    std::vector<std::string> keys;
    for (const auto& member : members) keys.push_back(member.first);
    return keys;
}

TEST(JsonObjectTest, ListsTheMembersOfAnObject) {
    const Json::Value value = ParseJson("{\"b\": 1, \"a\": {\"inner\": \"x\"}, \"c\": [1]}");
    const Json::Value stale;
    std::map<std::string, CJsonObject> members;
    members.emplace("stale", CJsonObject(stale));

    ASSERT_TRUE(CJsonObject(value).GetAllJsonObject(members));
    EXPECT_EQ(KeysOf(members), (std::vector<std::string>{"a", "b", "c"}));
    // Each entry views its member of the original value.
    EXPECT_EQ(members.at("a").GetValue("inner", "%.3lf"), "x");
    std::map<std::string, CJsonObject> inner;
    ASSERT_TRUE(members.at("a").GetAllJsonObject(inner));
    EXPECT_EQ(KeysOf(inner), std::vector<std::string>{"inner"});

    std::map<std::string, CJsonObject> none;
    EXPECT_TRUE(CJsonObject(ParseJson("{}")).GetAllJsonObject(none));
    EXPECT_TRUE(none.empty());
}

// A value that is not an object lists nothing, leaving the caller's map
// alone, and has no members to read, not even where an array or a string
// holds the name.
TEST(JsonObjectTest, ListsAndReadsNothingOfAValueThatIsNotAnObject) {
    const Json::Value kept;
    for (const char* text : {"null", "[\"two\"]", "\"two\"", "2", "true"}) {
        SCOPED_TRACE(text);
        const Json::Value value = ParseJson(text);
        std::map<std::string, CJsonObject> members;
        members.emplace("kept", CJsonObject(kept));
        EXPECT_FALSE(CJsonObject(value).GetAllJsonObject(members));
        EXPECT_EQ(KeysOf(members), std::vector<std::string>{"kept"});
        EXPECT_EQ(CJsonObject(value).GetValue("two", "%.3lf"), "");
    }
}

struct GetValueCase {
    const char* key;
    const char* format;
    const char* expected;
};

TEST(JsonObjectTest, ReadsAMemberAsText) {
    const Json::Value value = ParseJson(
        "{\"text\": \"plain\", \"empty\": \"\", \"yes\": true, \"no\": false, \"two\": 2, \"minus\": -1,"
        " \"real\": 2.9, \"big\": 18446744073709551615, \"null\": null, \"list\": [1],"
        " \"object\": {\"a\": 1}}");
    const GetValueCase kCases[] = {
        {"text", "%.3lf", "plain"},
        {"empty", "%.3lf", ""},
        {"yes", "%.3lf", "true"},
        {"no", "%.3lf", "false"},
        {"two", "%.3lf", "2.000"},
        {"minus", "%.3lf", "-1.000"},
        {"real", "%.3lf", "2.900"},
        {"big", "%.0f", "18446744073709551616"},
        {"two", "%g", "2"},
        {"two", "[%08.2f%%]", "[00002.00%]"},
        {"missing", "%.3lf", ""},
        {"null", "%.3lf", ""},
        {"list", "%.3lf", ""},
        {"object", "%.3lf", ""},
    };
    const CJsonObject object(value);
    for (const GetValueCase& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.format);
        EXPECT_EQ(object.GetValue(c.key, c.format), c.expected);
    }
}

// Over 300 digits: the text must come whole, not cut to a fixed buffer.
TEST(JsonObjectTest, FormatsAHugeNumberInFull) {
    const Json::Value value = ParseJson("{\"huge\": 1e308}");
    const std::string text = CJsonObject(value).GetValue("huge", "%.3lf");
    EXPECT_EQ(text.size(), 313u);
    EXPECT_EQ(text.substr(0, 17), "10000000000000000");
    EXPECT_EQ(text.substr(309), ".000");
}

// Whole numbers with the loaders' format take a shorter way than snprintf;
// their text must be snprintf's to the letter, in any locale.
TEST(JsonObjectTest, WholeNumbersReadAsSnprintfPrintsThem) {
    const double kNumbers[] = {0.0, -0.0, 1, -1, 2, 42, -17, 1e6, 123456789012345.0, 9007199254740991.0,
                               -9007199254740991.0, 9007199254740992.0, 1e300, 2.5, -0.5};
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "German_Germany.1252"}) {
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;  // not installed here
        SCOPED_TRACE(locale);
        for (const double number : kNumbers) {
            Json::Value value(Json::objectValue);
            value["n"] = number;
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.3lf", number);
            EXPECT_EQ(CJsonObject(value).GetValue("n", "%.3lf"), expected) << number;
        }
    }
    std::setlocale(LC_ALL, before.c_str());
}

// A width or a precision of three digits at most: "%2147483647f" would make
// a 2 GiB string, more than a 32-bit process can give.
TEST(JsonObjectTest, LimitsWhatAFormatMayProduce) {
    const Json::Value value = ParseJson("{\"huge\": 1e308}");
    const CJsonObject object(value);
    EXPECT_EQ(object.GetValue("huge", "%999.0f").size(), 999u);
    EXPECT_EQ(object.GetValue("huge", "%.999f").size(), 309u + 1 + 999);
    for (const char* format : {"%1000f", "%.1000f", "%2147483647f", "%.2147483647f", "%-99999999999999999999f"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(object.GetValue("huge", format), "");
    }
}

// A format is used only when it takes exactly one double; anything else
// would make printf read an argument that is not there.
TEST(JsonObjectTest, RefusesFormatsThatDoNotTakeOneDouble) {
    const Json::Value value = ParseJson("{\"two\": 2}");
    const CJsonObject object(value);
    const char* const kFormats[] = {
        "", "plain", "%%", "%", "%.3", "%d", "%s", "%n", "%p", "%x", "%*f", "%.*f",
        "%.3lf %.3lf", "%1$f", "%hf", "%llf", "%Lf",
    };
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        EXPECT_EQ(object.GetValue("two", format), "");
    }
}

}  // namespace
