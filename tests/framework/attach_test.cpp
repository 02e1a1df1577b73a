// Attaching a plug-in to a host, the send function, and OnHostCallback,
// through which routed requests reach the attached plug-in's hooks.

#include <map>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "uidata_plugin/PluginKeys.h"
#include "tests/framework/Inspector.h"
#include "tests/support/BagText.h"

namespace {

using namespace frameworktest;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::BagToText;

using Subscriptions = std::map<std::string, std::set<std::string>>;

// Subscriptions of `name` to each of `methods`.
Subscriptions SubscribedTo(const std::set<std::string>& methods, const std::string& name) {
    Subscriptions subscriptions;
    for (const std::string& method : methods) subscriptions[method] = {name};
    return subscriptions;
}

// The base fixture supplies the host, the child and the script files. Tests that want the child
// registered first enable "child" in the host's default list, because the host refuses a name that
// is not enabled there.
class FrameworkAttach : public HostAndChildTest {};

TEST_F(FrameworkAttach, AttachingRegistersTheCallbackAndSubscribes) {
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    const std::set<std::string> methods{"quote"};
    child.AttachHost(&host, methods);
    EXPECT_EQ(child.m_pHost, &host);
    // The host stores the plug-in's address as context and OnHostCallback as handler. The two
    // belong together: the callback turns that context back into the plug-in whose hooks it calls.
    EXPECT_EQ(host.m_mapPluginContext.at("child"), &child);
    EXPECT_EQ(host.m_mapPluginHandler.at("child"), &OnHostCallback);
    std::set<std::string> expected = kStandardMethods;
    expected.insert("quote");
    // Whole maps are compared, so a missing standard method, an extra one or a second subscriber
    // fails here.
    EXPECT_EQ(host.m_mapMethodSubscribers, SubscribedTo(expected, "child"));
}

TEST_F(FrameworkAttach, EmptySetStillSubscribesToTheStandardMethods) {
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    const std::set<std::string> methods;
    child.AttachHost(&host, methods);
    // The standard names are added for the subscription only and do not show up in the caller's
    // set.
    EXPECT_THAT(methods, IsEmpty());
    EXPECT_EQ(host.m_mapMethodSubscribers, SubscribedTo(kStandardMethods, "child"));
}

TEST_F(FrameworkAttach, NullHostChangesNothing) {
    child.AttachHost(nullptr, {"quote"});
    EXPECT_EQ(child.m_pHost, nullptr);

    // The second half starts from a working attachment, to show that a null host does not detach:
    // the host pointer and the subscriptions both stay as they were.
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    child.AttachHost(&host, {});
    const Subscriptions before = host.m_mapMethodSubscribers;
    const std::set<std::string> methods{"quote"};
    child.AttachHost(nullptr, methods);
    EXPECT_EQ(child.m_pHost, &host);
    EXPECT_EQ(host.m_mapMethodSubscribers, before);
    EXPECT_EQ(methods, std::set<std::string>{"quote"});
}

TEST_F(FrameworkAttach, HostIsKeptWhenItRefusesTheRegistration) {
    // Only R is enabled, so the host refuses the child. The child must still keep its host
    // pointer, since its own calls go through it.
    ASSERT_TRUE(host.LoadLists(files, "R = true", "", "R = 1"));
    host.SetSendFunction(&SendFirst);
    Receiver receiver{"r"};
    host.RegisterPlugin("R", &ReceiverHandler, &receiver);
    std::set<std::string> methods;
    // An empty set is enough to subscribe R to the standard methods, among them kMethodResponse,
    // which the last step of this test relies on.
    host.SubscribeMethods(methods, "R");
    child.AttachHost(&host, {});
    host.BuildMethodRoutes();
    EXPECT_EQ(child.m_pHost, &host);
    EXPECT_EQ(host.m_mapPluginHandler.count("child"), 0u);
    // Subscribing does not ask for a registration.
    EXPECT_EQ(host.m_mapMethodSubscribers.at(uidata::kMethodResponse), (std::set<std::string>{"R", "child"}));

    CUIData call;
    CUIData task;
    // The child has no send function of its own here. The call leaves through the host's, which is
    // why the recorded name is "host" and not "child".
    child.CallModuleMethod(&call, "subscribe", "", task, "quote");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].pluginName, "host");

    std::string reachedHost;
    // The child builds the message itself and the test never holds it, so its trace is copied out
    // while R is handling it.
    receiver.action = [&reachedHost](CUIData& message) { reachedHost = Trace(message); };
    child.PostHandleResult(uidata::kMethodResponse, task);
    // Only R leaves a mark. The child is subscribed to the same method but has no handler in the
    // host, so the route passes it by.
    EXPECT_EQ(reachedHost, "R:r;");
}

TEST_F(FrameworkAttach, SecondHostReplacesTheFirstWhichKeepsTheRegistration) {
    Inspector other("other");
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    // A separate script name keeps the second host's configuration apart from the first one's.
    ASSERT_TRUE(other.LoadLists(files, "child = true", "", "child = 1", "other.lua"));
    child.AttachHost(&host, {});
    child.AttachHost(&other, {});
    EXPECT_EQ(child.m_pHost, &other);
    // Attaching elsewhere does not unregister. The first host still holds the child's address and
    // can route to it, although the child itself now points to the other host.
    EXPECT_EQ(host.m_mapPluginContext.at("child"), &child);
    EXPECT_EQ(other.m_mapPluginContext.at("child"), &child);
}

TEST_F(FrameworkAttach, SendDataUsesOwnSendFunctionAndName) {
    child.SendData(nullptr);  // no send function: nothing happens, the bag is not looked at
    EXPECT_THAT(Sent(), IsEmpty());

    CUIData data;
    child.SetSendFunction(&SendFirst);
    child.SendData(&data);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].pluginName, "child");
    // The send function receives the caller's own bag, by address, not a copy.
    EXPECT_EQ(Sent()[0].data, &data);

    // Clearing the function returns the child to the silent state, so the count stays at 1.
    child.SetSendFunction(nullptr);
    child.SendData(&data);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(FrameworkAttach, RoutedRequestReachesTheHookWithItsSharedBags) {
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    child.AttachHost(&host, {});
    host.BuildMethodRoutes();
    // The hook writes to both bags it is given. The type name "QueueTaskItem" shows that the plain
    // `task` bag arrives wrapped as a task item.
    child.onProcess = [](CQueueTaskItem& taskItem, CUIData& handleResult) {
        taskItem.SetData("type", taskItem.GetTypeName());
        handleResult.SetData(uidata::kResultHandle, true);
    };
    CUIData request;
    CUIData task;
    task.SetData("id", "7");
    CUIData handleResult;
    // No plug-in is named, so the request travels by method. That is why BuildMethodRoutes had to
    // run after the child had subscribed.
    MakeRequest(request, "", uidata::kMethodProcessResponse);
    request.SetDataShared(uidata::kTaskItemData, task);
    request.SetDataShared(uidata::kHandleResult, handleResult);
    host.HandleRequest(&request);
    EXPECT_THAT(child.HookNames(), ElementsAre("OnProcessResponse"));
    // Both bags were attached as shared, so what the hook wrote is visible in the caller's
    // objects: "id" was there before, "type" is new.
    EXPECT_EQ(BagToText(task), R"({"id":"7","type":"QueueTaskItem"})");
    EXPECT_EQ(BagToText(handleResult), R"({"_RESULT_PARAM_HANDLE":true})");
}

TEST_F(FrameworkAttach, RequestWithoutTheBagsIsDispatchedWithEmptyOnes) {
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    child.AttachHost(&host, {});
    // The start value tells a hook that never ran from one that ran with two empty bags, which
    // gives "{}{}".
    std::string seen = "not called";
    child.onProcess = [&seen](CQueueTaskItem& taskItem, CUIData& handleResult) {
        seen = BagToText(taskItem) + BagToText(handleResult);
        taskItem.SetData("lost", "yes");
    };
    CUIData request;
    MakeRequest(request, "child", uidata::kMethodProcessRequest);
    host.HandleRequest(&request);
    EXPECT_EQ(seen, "{}{}");
    EXPECT_EQ(BagToText(request), R"({"_CALL_METHOD":"method-process-request","_SPECIFY_PLUGIN":"child"})");
}

TEST_F(FrameworkAttach, RequestWithoutMethodStopsTheResultAndDispatchesNothing) {
    ASSERT_TRUE(host.LoadLists(files, "child = true", "", "child = 1"));
    child.AttachHost(&host, {});
    CUIData request;
    CUIData handleResult;
    // Starting from true makes the change visible: the callback itself has to write false when it
    // finds no method.
    handleResult.SetData(uidata::kResultContinue, true);
    MakeRequest(request, "child", "");
    request.SetDataShared(uidata::kHandleResult, handleResult);
    host.HandleRequest(&request);
    EXPECT_THAT(child.calls, IsEmpty());
    EXPECT_EQ(BagToText(handleResult), R"({"_RESULT_PARAM_CONTINUE":false})");
}

TEST_F(FrameworkAttach, CallbackWithoutContextLeavesTheRequestAlone) {
    CUIData request;
    CUIData handleResult;
    handleResult.SetData(uidata::kResultContinue, true);
    request.SetDataShared(uidata::kHandleResult, handleResult);
    // This request has no method either, yet the continue flag stays true. The context is
    // therefore checked before the request is examined.
    EXPECT_EQ(OnHostCallback(nullptr, "child", &request), 0);
    EXPECT_EQ(BagToText(request), R"({"_HANDLE_RESULT":{"_RESULT_PARAM_CONTINUE":true}})");
}

TEST_F(FrameworkAttach, CallbackWithoutRequestDoesNothing) {
    Inspector plugin("child");
    EXPECT_EQ(OnHostCallback(&plugin, "child", nullptr), 0);
    EXPECT_THAT(plugin.calls, IsEmpty());
}

TEST_F(FrameworkAttach, CallbackFindsThePluginByContextAlone) {
    // A wrong name, an empty one and the right one all give the same result, because the context
    // pointer alone selects the plug-in. Each round uses a new plug-in, so its hook list holds
    // just this call.
    for (const char* pluginName : {"someone-else", "", "child"}) {
        SCOPED_TRACE(std::string("named \"") + pluginName + "\"");
        Inspector plugin("child");
        CUIData request;
        MakeRequest(request, "", uidata::kMethodPluginInit);
        EXPECT_EQ(OnHostCallback(&plugin, pluginName, &request), 0);
        EXPECT_THAT(plugin.HookNames(), ElementsAre("OnPluginInit"));
    }
}

}  // namespace
