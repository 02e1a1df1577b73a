/*
 * Parses JSON text for tests and reports a parse error as a test failure that shows the text and
 * the reader's message.
 */
#include "tests/support/JsonText.h"

#include <memory>

#include <gtest/gtest.h>
#include <json/reader.h>

namespace testsupport {

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 100000;  // jsoncpp's default, 1000, is below texts the tests need
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text << "\n" << errors;
    return value;
}

}  // namespace testsupport
