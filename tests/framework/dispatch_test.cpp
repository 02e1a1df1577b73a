// DispatchMethod: the four standard method names select the method hooks of
// the concrete plug-in; every other name selects nothing.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "uidata_plugin/PluginKeys.h"
#include "tests/framework/Inspector.h"

namespace {

using namespace frameworktest;
using testing::IsEmpty;

// Each standard method against a plug-in that records its hooks, and against
// one that overrides none: the framework's defaults, which leave the bags alone.
TEST(FrameworkDispatch, StandardMethodsCallTheirHooksWithTheGivenBags) {
    struct Case {
        const char* method;
        bool initResult;
        const char* hook;
        bool passesTaskItem;
        bool passesHandleResult;
        bool result;
        bool defaultResult;  // what the framework's own hook gives
    };
    const Case cases[] = {
        {uidata::kMethodPluginInit, true, "OnPluginInit", false, false, true, false},
        {uidata::kMethodPluginInit, false, "OnPluginInit", false, false, false, false},
        {uidata::kMethodProcessRequest, false, "OnProcessRequest", true, true, true, true},
        {uidata::kMethodProcessResponse, false, "OnProcessResponse", true, true, true, true},
        {uidata::kMethodResponse, false, "OnMethodResponse", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Inspector plugin;
        plugin.initResult = c.initResult;
        CQueueTaskItem taskItem;
        CUIData handleResult;
        EXPECT_EQ(plugin.DispatchMethod(c.method, taskItem, handleResult), c.result);
        ASSERT_EQ(plugin.HookNames(), std::vector<std::string>{c.hook});
        EXPECT_EQ(plugin.calls[0].taskItem, c.passesTaskItem ? &taskItem : nullptr);
        EXPECT_EQ(plugin.calls[0].handleResult, c.passesHandleResult ? &handleResult : nullptr);

        BarePlugin bare;
        EXPECT_EQ(bare.DispatchMethod(c.method, taskItem, handleResult), c.defaultResult);
        EXPECT_THAT(taskItem.GetKeys(), IsEmpty());
        EXPECT_THAT(handleResult.GetKeys(), IsEmpty());
    }
}

TEST(FrameworkDispatch, OtherNamesCallNothing) {
    for (const char* method : {"Method-Response", "METHOD-PLUGIN-INIT", "method-process-Request", "method-response ",
                               " method-response", "method_response", "method-responses", "quote", ""}) {
        SCOPED_TRACE(std::string("\"") + method + "\"");
        Inspector plugin;
        CQueueTaskItem taskItem;
        CUIData handleResult;
        EXPECT_FALSE(plugin.DispatchMethod(method, taskItem, handleResult));
        EXPECT_THAT(plugin.calls, IsEmpty());
    }
}

}  // namespace
