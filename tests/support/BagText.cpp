#include "tests/support/BagText.h"

#include <memory>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

namespace testsupport {
namespace {

constexpr int kMaxPrintDepth = 6;

Json::Value BagToJson(const CUIData& bag, int depth) {
    if (depth > kMaxPrintDepth) return Json::Value("...");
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

}  // namespace

std::string BagToText(const CUIData& bag) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, BagToJson(bag, 0));
}

void JsonToBag(const Json::Value& object, CUIData& bag) {
    if (!object.isObject()) return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = it.name();
        if (it->isString()) {
            bag.SetData(key, it->asString());
        } else if (it->isBool()) {
            bag.SetData(key, it->asBool());
        } else if (it->isObject()) {
            CUIData nested;
            JsonToBag(*it, nested);
            bag.SetDataShared(key, nested);
        }
    }
}

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::Value();
    return value;
}

}  // namespace testsupport
