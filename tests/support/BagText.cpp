/*
 * Parses JSON text with jsoncpp's default reader settings; text that does not parse gives a null
 * value, and the reader's message is dropped.
 */
#include "tests/support/BagText.h"

#include <memory>

#include <json/reader.h>

namespace testsupport {

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::Value();
    return value;
}

}  // namespace testsupport
