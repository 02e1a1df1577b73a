#include "uidata_plugin/BagJson.h"

#include <cstdio>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

namespace support {
namespace {

// A plug-in can store a bag inside itself; printing stops at this depth.
constexpr int kMaxPrintedDepth = 32;

// The deepest nesting a request line may have: jsoncpp's own default.
constexpr int kMaxReadDepth = 1000;

Json::Value BagToJson(const CUIData& bag, int depth) {
    if (depth > kMaxPrintedDepth) return Json::Value("...");
    Json::Value object(Json::objectValue);
    for (const std::string& key : bag.GetKeys()) {
        bool flag = false;
        CUIData nested;
        if (bag.GetDataBool(key, flag))
            object[key] = flag;
        else if (bag.GetDataShared(key, nested))
            object[key] = BagToJson(nested, depth + 1);
        else
            object[key] = bag.GetDataString(key);
    }
    return object;
}

const char* KindName(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue: return "null";
        case Json::arrayValue: return "an array";
        default: return "a number";
    }
}

// Checks that every member, at every depth, is of a kind a bag can hold; on
// failure names the first member that is not, by its path ("a.b").
bool CheckMembers(const Json::Value& object, const std::string& path, std::string& whyNot) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = path.empty() ? it.name() : path + "." + it.name();
        if (it->isObject()) {
            if (!CheckMembers(*it, name, whyNot)) return false;
        } else if (!it->isString() && !it->isBool()) {
            whyNot = "member \"" + name + "\" is " + KindName(*it) + "; a request holds strings, booleans and objects";
            return false;
        }
    }
    return true;
}

void FillBag(const Json::Value& object, CUIData& bag) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString()) {
            bag.SetData(it.name(), it->asString());
        } else if (it->isBool()) {
            bag.SetData(it.name(), it->asBool());
        } else {
            CUIData nested;
            FillBag(*it, nested);
            bag.SetDataShared(it.name(), nested);
        }
    }
}

// The first error of the parser's report ("* Line 1, Column 5\n  Syntax
// error: ...\n..."), on one line: "column 5: Syntax error: ...".
std::string FirstError(const std::string& report) {
    const size_t column = report.find("Column ");
    const size_t lineEnd = report.find('\n');
    if (column == std::string::npos || lineEnd == std::string::npos || column > lineEnd) return report;
    const size_t messageStart = report.find_first_not_of(' ', lineEnd + 1);
    const size_t messageEnd = report.find('\n', messageStart);
    return "column " + report.substr(column + 7, lineEnd - column - 7) + ": " +
           report.substr(messageStart, messageEnd == std::string::npos ? std::string::npos : messageEnd - messageStart);
}

}  // namespace

std::string BagToText(const CUIData& bag) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, BagToJson(bag, 0));
}

bool ParseRequest(const std::string& line, CUIData& request, std::string& whyNot) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);  // no comments, no duplicate keys, nothing after
    builder["strictRoot"] = false;  // a scalar is JSON too, just not a request: say so below
    builder["stackLimit"] = kMaxReadDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
            whyNot = "not JSON: " + FirstError(errors);
            return false;
        }
    } catch (const Json::Exception&) {  // the reader throws past its nesting limit
        whyNot = "not JSON: nested deeper than " + std::to_string(kMaxReadDepth) + " levels";
        return false;
    }
    if (!value.isObject()) {
        whyNot = "not a JSON object";
        return false;
    }
    if (!CheckMembers(value, "", whyNot)) return false;
    FillBag(value, request);
    return true;
}

void PrintLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace support
