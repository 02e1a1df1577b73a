// Task items, handle results and the two outbound messages: a module method
// call sent upward, and a handle result posted to a host's routing.

#include <set>
#include <string>
#include <vector>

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

// The text of a call of quote's "subscribe" with a task item holding id 7.
constexpr char kQuoteCall[] =
    R"({"_CALL_ADDPARAM":"depth=5","_CALL_METHOD":"subscribe","_CALL_MODULE":"quote",)"
    R"("_TASKITEM_DATA":{"id":"7"},"module_name":"FrameTunnel"})";

// A key that cannot be read as a boolean fails the running test by name without stopping it. The
// value starts as false, so the result is defined even then.
bool Flag(const CUIData& bag, const std::string& key) {
    bool value = false;
    EXPECT_TRUE(bag.GetDataBool(key, value)) << key;
    return value;
}

class FrameworkMessages : public HostAndChildTest {};

// Filling a task item from a bag stored as plain CUIData must bring over the entries only; the
// type name and the reserved field stay those of a task item.
TEST_F(FrameworkMessages, TaskItemTypeNameIsFixed) {
    CQueueTaskItem fresh;
    EXPECT_STREQ(fresh.GetTypeName(), "QueueTaskItem");
    EXPECT_EQ(fresh.m_nReserved, 0);

    CUIData request;
    CUIData task;
    task.SetData("id", "7");
    request.SetDataShared(uidata::kTaskItemData, task);
    CQueueTaskItem filled;
    ASSERT_TRUE(request.GetDataShared(uidata::kTaskItemData, filled));
    EXPECT_STREQ(filled.GetTypeName(), "QueueTaskItem");
    EXPECT_EQ(filled.m_nReserved, 0);
    EXPECT_EQ(filled.GetDataString("id"), "7");
}

TEST_F(FrameworkMessages, ModuleMethodCallTakesTheHostsChannelFirst) {
    struct Case {
        const char* what;
        bool attached;
        PluginDataFunc hostSend;
        PluginDataFunc ownSend;
        // The order of sends counts, and an empty list means no send at all. In the second row a
        // host without a send function still blocks the plug-in's own one.
        std::vector<std::string> expected;  // "<send function> <plug-in name>" per send
    };
    const Case cases[] = {
        {"host and own send function: the host's, under its name", true, &SendFirst, &SendSecond, {"first host"}},
        {"host without send function: nothing, own one unused", true, nullptr, &SendSecond, {}},
        {"no host: own send function, under its own name", false, &SendFirst, &SendSecond, {"second child"}},
        {"neither host nor send function: nothing", false, &SendFirst, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log of sent messages outlives a case, so without this the sends of earlier rows
        // would be counted again.
        ClearSent();
        // The parent is declared before the plug-in and so destroyed after it, which keeps the
        // attached host alive for the plug-in's whole life.
        Inspector parent("host");
        Inspector plugin("child");
        parent.SetSendFunction(c.hostSend);
        plugin.SetSendFunction(c.ownSend);
        if (c.attached) plugin.AttachHost(&parent, {});
        CUIData message;
        // An entry of the caller's own, to show that the call adds its keys to the bag instead of
        // replacing the content.
        message.SetData("kept", "yes");
        CUIData task;
        task.SetData("id", "7");
        plugin.CallModuleMethod(&message, "subscribe", "depth=5", task, "quote");

        std::vector<std::string> sends;
        for (const SentMessage& sent : Sent()) {
            sends.push_back(sent.function + " " + sent.pluginName);
            // Compares addresses: the send function is handed the caller's bag itself, not a copy.
            EXPECT_EQ(sent.data, &message);
        }
        EXPECT_EQ(sends, c.expected);
        // The keys are in the caller's bag whether or not anything was sent.
        EXPECT_EQ(message.GetDataString("module_name"), "FrameTunnel");
        // ElementsAre also checks the order. The keys come in byte order, where an underscore
        // sorts before lower-case letters, so "kept" follows the call keys.
        EXPECT_THAT(message.GetKeys(), ElementsAre("_CALL_ADDPARAM", "_CALL_METHOD", "_CALL_MODULE",
                                                   "_TASKITEM_DATA", "kept", "module_name"));
    }
}

TEST_F(FrameworkMessages, ModuleMethodCallWritesTheCallKeysAndSharesTheTaskItem) {
    // The child has no host here, so its own send function is the channel used.
    child.SetSendFunction(&SendFirst);
    CUIData message;
    CUIData task;
    task.SetData("id", "7");
    child.CallModuleMethod(&message, "subscribe", "depth=5", task, "quote");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].text, kQuoteCall);

    // Written after the call, yet visible through the message: the task item is shared with the
    // bag, not copied. The text captured at the send, checked above, does not have it.
    task.SetData("written", "later");
    CUIData shared;
    ASSERT_TRUE(message.GetDataShared(uidata::kTaskItemData, shared));
    EXPECT_EQ(shared.GetDataString("written"), "later");
}

// Empty arguments are still written, so a receiver finds each key present with an empty value, and
// an empty task item shows as {}. With neither host nor send function the message is filled in but
// not sent.
TEST_F(FrameworkMessages, ModuleMethodCallWritesEmptyArgumentsAsEmptyStrings) {
    CUIData message;
    CUIData task;
    child.CallModuleMethod(&message, "", "", task, "");
    EXPECT_EQ(BagToText(message), R"({"_CALL_ADDPARAM":"","_CALL_METHOD":"","_CALL_MODULE":"",)"
                                  R"("_TASKITEM_DATA":{},"module_name":"FrameTunnel"})");
    EXPECT_THAT(Sent(), IsEmpty());
}

// A posted handle result as the first receiver on the route saw it.
struct Posted {
    std::string text;  // the whole message
    // Starts as false, so the check fails if the receiver is never called.
    bool innerTaskItemIsEmpty = false;
};

TEST_F(FrameworkMessages, HandleResultWithoutHostGoesThroughOwnRouting) {
    ASSERT_TRUE(host.LoadLists(files, "R = true", "", "R = 1"));
    CUIData task;
    task.SetData("id", "7");
    Posted posted;
    // The order of steps matters. The text is taken first, so it shows the task item with id 7
    // only. "answer" is then written to the shared task item before the inner one is examined,
    // which proves that the write does not reach the inner one.
    Receiver receiver{"r", [&posted](CUIData& message) {
                          posted.text = BagToText(message);
                          CUIData sharedTask;
                          CUIData handleResult;
                          CUIData innerTask;
                          message.GetDataShared(uidata::kTaskItemData, sharedTask);
                          message.GetDataShared(uidata::kHandleResult, handleResult);
                          handleResult.GetDataShared(uidata::kResultTaskItem, innerTask);
                          sharedTask.SetData("answer", "42");
                          posted.innerTaskItemIsEmpty = innerTask.GetKeys().empty();
                      }};
    host.RegisterPlugin("R", &ReceiverHandler, &receiver);
    // SubscribeMethods adds the standard methods to the set it is given, so it needs a variable
    // and not a temporary.
    std::set<std::string> methods{"quote-result"};
    host.SubscribeMethods(methods, "R");
    host.BuildMethodRoutes();

    host.PostHandleResult("quote-result", task);

    // The trace is already in the text because ReceiverHandler writes it before it runs the
    // action. The result starts with continue true and the other two flags false.
    EXPECT_EQ(posted.text, R"({"_CALL_METHOD":"quote-result",)"
                           R"("_HANDLE_RESULT":{"_RESULT_PARAM_CONTINUE":true,"_RESULT_PARAM_HANDLE":false,)"
                           R"("_RESULT_PARAM_HAVETASK":false,"_RESULT_PARAM_TASKITEM":{}},)"
                           R"("_TASKITEM_DATA":{"id":"7"},"trace":"R:r;"})");
    EXPECT_TRUE(posted.innerTaskItemIsEmpty);
    // The receiver's write arrives in the poster's own bag, which is how an answer gets back
    // without a return value.
    EXPECT_EQ(task.GetDataString("answer"), "42");
    EXPECT_THAT(task.GetKeys(), ElementsAre("answer", "id"));
}

// Host and child both have a complete route for the same method, so the trace tells which routing
// was used. Both receivers append to one string, and a delivery at the child would show up in it.
TEST_F(FrameworkMessages, HandleResultOfAnAttachedPluginGoesThroughItsHost) {
    ASSERT_TRUE(host.LoadLists(files, "R = true", "", "R = 1"));
    ASSERT_TRUE(child.LoadLists(files, "Own = true", "", "Own = 1"));
    Receiver atHost{"at-host"};
    Receiver atChild{"at-child"};
    std::string trace;
    atHost.action = [&trace](CUIData& message) { trace += message.GetDataString("trace"); };
    atChild.action = atHost.action;
    std::set<std::string> methods{"quote-result"};
    host.RegisterPlugin("R", &ReceiverHandler, &atHost);
    host.SubscribeMethods(methods, "R");
    host.BuildMethodRoutes();
    child.RegisterPlugin("Own", &ReceiverHandler, &atChild);
    child.SubscribeMethods(methods, "Own");
    child.BuildMethodRoutes();
    // Attaching comes last: until here the child could have routed the result itself, as the test
    // before does without a host.
    child.AttachHost(&host, {});

    CUIData task;
    child.PostHandleResult("quote-result", task);
    EXPECT_EQ(trace, "R:at-host;");
}

// The continue flag is only data to the routing. The first plug-in sets it to false, the second is
// still called and reads false from the same shared bag.
TEST_F(FrameworkMessages, ReceiverThatStopsTheResultChangesThePostedBag) {
    ASSERT_TRUE(host.LoadLists(files, "first = true, second = true", "", "first = 1, second = 2"));
    Inspector first("first");
    Inspector second("second");
    first.onProcess = [](CQueueTaskItem& taskItem, CUIData& handleResult) {
        taskItem.SetData("seen-by", "first");
        handleResult.SetData(uidata::kResultContinue, false);
    };
    // Starts as true, so it can become false only if the second plug-in's hook runs and reads the
    // changed flag.
    bool continueSeenBySecond = true;
    second.onProcess = [&continueSeenBySecond](CQueueTaskItem&, CUIData& handleResult) {
        continueSeenBySecond = Flag(handleResult, uidata::kResultContinue);
    };
    // Attaching registers and subscribes the plug-in under its own name, and even an empty set
    // gains the standard methods. It has to follow the loading, which enables the names, and
    // precede the building of the routes.
    first.AttachHost(&host, {});
    second.AttachHost(&host, {});
    host.BuildMethodRoutes();

    CUIData task;
    host.PostHandleResult(uidata::kMethodProcessRequest, task);
    EXPECT_THAT(first.HookNames(), ElementsAre("OnProcessRequest"));
    EXPECT_THAT(second.HookNames(), ElementsAre("OnProcessRequest"));
    EXPECT_FALSE(continueSeenBySecond);
    EXPECT_EQ(task.GetDataString("seen-by"), "first");
}

}  // namespace
