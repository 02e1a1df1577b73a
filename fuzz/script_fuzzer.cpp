// Fuzzes the script call: the input, behind the sandbox line, is a fresh
// script file whose global F is called with arguments of every kind; the
// result is then pushed back into a fresh state. Findings: crashes, Lua
// errors outside protected mode (abort), an unbalanced push, a failure
// without a message.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "fuzz/FuzzSupport.h"
#include "script/ScriptBridge.h"

namespace {

Json::Value Arguments() {
    Json::Value table(Json::objectValue);
    table["name"] = "fuzz";
    table["list"].append(1);
    table["list"].append(Json::Value());
    table["list"].append("two");
    table["nested"]["flag"] = true;
    Json::Value args(Json::arrayValue);
    args.append("text");
    args.append(3.5);
    args.append(table);
    args.append(Json::Value(Json::arrayValue));  // an empty array: no argument
    args.append(false);
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::BoundScriptStates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzzsupport::ScratchFile script("script.lua");
    static const Json::Value args = Arguments();
    script.Write(fuzzsupport::kSandbox + std::string(reinterpret_cast<const char*>(data), size));

    Json::Value result;
    const bool ok = CallScriptFunction(script.Path(), "F", args, result, true);
    if (!ok && !result.isString()) {
        std::fprintf(stderr, "a failed call left no message\n");
        std::abort();
    }
    fuzzsupport::PushIsBalanced(result);
    return 0;
}
