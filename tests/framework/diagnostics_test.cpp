// The diagnostic channel: each decision the loaders, the registry and the
// routing otherwise drop silently is reported once, with the names and the
// reason; the environment switches the channel on, to a file, and off.

#if !defined(_WIN32)
#  include <sys/stat.h>  // mkfifo
#endif

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "diagnostics/Diagnostics.h"
#include "platform/ModuleAbi.h"
#include "tests/framework/Inspector.h"
#include "tests/support/ForeignAbi.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace frameworktest;
using testsupport::BuiltModule;
using testsupport::ConfigScript;
using testsupport::LuaString;
using diagnostics::Event;
using platform::BuildAbi;
using platform::CxxAbi;
using testing::HasSubstr;

// Gives one custom-list entry that ends in ", ", so entries can be joined or followed by others.
// The module path is quoted as a Lua string because it lands inside a script.
std::string Module(const std::string& name, const std::string& target) {
    return name + " = " + LuaString(BuiltModule(target)) + ", ";
}

// One configuration to play and the one report it must cause. The rows fill the fields by
// position, so a field added in the middle shifts the values of every row.
struct Decision {
    const char* name;
    std::string defaults, customs, order;  // the three lists; defaults "!" makes a script without functions
    // Only the first name registers; each later one names a request. {"A", "nobody"} registers A
    // and then sends a "quote" request named "nobody". An empty list ends the play after loading.
    std::vector<std::string> wired;        // children that try to register, then route "quote" by name
    Event event;
    const char* subject;  // the report's name
    // An empty text is contained in any string, so "" here or in the reason leaves that part of
    // the report unchecked.
    const char* detail;   // contained in the report's detail
    const char* reason;   // contained in the report's reason
    // Compared exactly, unlike the texts. The tie row expects 2147483647, the value both 3e12 and
    // '4000000000' are clamped to.
    long long value;
};

// The table is built on the first call, not during static initialisation, because its rows call
// Module and build strings. The reference stays valid until the program ends.
const std::vector<Decision>& Decisions() {
    static const std::vector<Decision> cases = {
        {"script fails", "!", "", "", {}, Event::kScriptFailed, "GetDefaultPlugins", "", "attempt to call a nil value", 0},
        {"default in capitals", "A = 'TRUE'", "", "", {}, Event::kDefaultNotEnabled, "A", "\"TRUE\"", "", 0},
        {"default as a number, with its type", "A = 1", "", "", {}, Event::kDefaultNotEnabled, "A", "1 (a number)", "", 0},
        {"default disabled", "A = false", "", "", {}, Event::kDefaultDisabled, "A", "false", "", 0},
        {"module missing", "", "P = 'no-such-module" + std::string(platform::kModuleSuffix) + "', ", "", {},
         Event::kModuleNotLoaded, "P", "no-such-module", "file not found beside the host executable", 0},
        {"module path that is a number", "", "P = 5, ", "", {}, Event::kModulePathNotString, "P", "5 (a number)",
         "5.000", 0},
        {"no export, with the likeliest cause", "", Module("P", "fixture_noexport"), "", {}, Event::kNoExport, "P",
         "fixture_noexport", "declared with UIDATA_EXPORT", 0},
        {"no handler", "", Module("P", "fixture_nohandler"), "", {}, Event::kNoHandler, "P", "fixture_nohandler", "", 0},
        {"ordered but not admitted", "A = true", "", "A = 1, Z = 2", {}, Event::kOrderNotAdmitted, "Z", "", "", 0},
        {"order value of another type", "A = true", "", "A = {}", {}, Event::kOrderNotNumber, "A",
         "{} (an empty table or a function)", "", 0},
        {"order tie, clamped as the loader reads it", "A = true, B = true", "", "A = 3e12, B = '4000000000'", {},
         Event::kOrderTie, "A", "B", "", 2147483647},
        {"registration refused", "A = true", "", "A = 1", {"B"}, Event::kRegistrationRefused, "B", "", "not an enabled", 0},
        {"fallback to the method", "A = true", "", "A = 1", {"A", "nobody"}, Event::kFallbackToMethod, "nobody", "quote",
         "", 0},
        {"no route", "A = true", "", "A = 1", {"A", "A", "other"}, Event::kNoRoute, "other", "", "", 0},
        {"skipped on the route", "A = true", Module("P", "fixture_nohandler"), "A = 1, P = 2", {"A", "P"},
         Event::kSkippedOnRoute, "P", "quote", "", 0},
#if defined(UIDATA_FOREIGN_ABI_FIXTURE)
        // The MinGW fixture lacks its C++ runtime's DLLs in a Microsoft-ABI
        // host; the Microsoft one loads in a MinGW host and has no createsubplugin.
        {"module of the other C++ ABI", "", Module("P", UIDATA_FOREIGN_ABI_FIXTURE), "", {},
         BuildAbi() == CxxAbi::kMicrosoft ? Event::kModuleNotLoaded : Event::kNoExport, "P",
         UIDATA_FOREIGN_ABI_FIXTURE, UIDATA_TEST_OTHER_ABI " (error 12", 0},
#endif
    };
    return cases;
}

class FrameworkDiagnostics : public HostTest {
protected:
    FrameworkDiagnostics() {
        // The receiver holds this fixture's address, so the destructor has to take it away before
        // the reports vector is gone.
        diagnostics::SetReceiver([this](const diagnostics::Report& report) { reports.push_back(report); });
    }
    ~FrameworkDiagnostics() override { diagnostics::SetReceiver(nullptr); }

    // Configures a fresh host, lets the first of `wired` register and
    // subscribe to "quote", then routes a request naming each later one.
    void Play(const Decision& decision) {
        // Each play gets its own host, so no registration, subscription or route carries over from
        // the row before.
        Inspector fresh("host");
        // The "!" script defines no functions, so the loader's call of GetDefaultPlugins meets a
        // nil value, which is the reason the first row expects.
        const std::string script = decision.defaults == "!" ? std::string("-- nothing\n")
                                                            : ConfigScript(decision.defaults, decision.customs,
                                                                           decision.order);
        fresh.LoadPluginConfig(files.Script(script), kNoCallback);
        if (decision.wired.empty()) return;
        // For {"B"} this is the refused call, since that row enables only A.
        fresh.RegisterPlugin(decision.wired[0], &ReceiverHandler, &a);
        std::set<std::string> methods{"quote"};
        // The call also adds the standard methods to the set. Reusing the grown set below changes
        // nothing, as each subscription would add them anyway.
        fresh.SubscribeMethods(methods, decision.wired[0]);
        if (decision.wired[0] != "A") fresh.SubscribeMethods(methods, "A");
        // Puts the custom plug-ins on the "quote" route as well. P from the module without a
        // handler has to stand there to be passed over and reported.
        for (const auto& entry : fresh.m_mapCustomPlugins) fresh.SubscribeMethods(methods, entry.first);
        fresh.BuildMethodRoutes();
        // The name "other" also gets the method "other", which nobody subscribes to, so neither
        // the name nor the method leads anywhere. Other names ask for "quote", which has a route
        // to fall back to.
        for (size_t i = 1; i < decision.wired.size(); ++i) {
            CUIData request;
            MakeRequest(request, decision.wired[i], decision.wired[i] == "other" ? "other" : "quote");
            fresh.HandleRequest(&request);
        }
        // A request without a name goes by its method alone and so walks the whole "quote" route
        // in each wired row.
        CUIData byMethod;
        MakeRequest(byMethod, "", "quote");
        fresh.HandleRequest(&byMethod);
    }

    std::vector<diagnostics::Report> reports;
};

TEST_F(FrameworkDiagnostics, EachDroppedDecisionIsReportedWithItsReason) {
    for (const Decision& decision : Decisions()) {
        SCOPED_TRACE(decision.name);
        reports.clear();
        Play(decision);
        // A lower bound is enough: a play can send several requests and cause the same report more
        // than once. Reports of other events or names are ignored, since one configuration may
        // cause several kinds.
        int found = 0;
        for (const diagnostics::Report& report : reports) {
            if (report.event != decision.event || report.name != decision.subject) continue;
            ++found;
            EXPECT_THAT(report.detail, HasSubstr(decision.detail));
            EXPECT_THAT(report.reason, HasSubstr(decision.reason));
            EXPECT_EQ(report.value, decision.value);
            EXPECT_THAT(diagnostics::Describe(report), HasSubstr(decision.subject));
        }
        EXPECT_GE(found, 1) << "no such report among " << reports.size();
    }
}

// Each plug-in here is enabled, ordered, subscribed and has a handler, so no decision is dropped.
// Play reads only the lists and the wired names; the event and the texts are fillers.
TEST_F(FrameworkDiagnostics, ASoundConfigurationAndRoutingReportNothing) {
    Play({"sound", "A = true", Module("P", "fixture_recorder"), "A = 1, P = 2", {"A", "A", "P"}, Event::kNoRoute, "",
          "", "", 0});
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(reports.empty()) << diagnostics::Describe(reports.front());
}

// The channel as a host integrator switches it on: the environment, read
// again here because the receiver is taken away.
class DiagnosticsEnvironment : public HostTest {
protected:
    DiagnosticsEnvironment() : file(testsupport::JoinPath(directory.Path(), "reports.txt")) {}
    // The environment belongs to the whole process, so both variables are cleared for later tests.
    // This runs before the directory member is destroyed, while the report file's folder still
    // exists.
    ~DiagnosticsEnvironment() override { Switch("", ""); }

    // The variables must be set before the receiver is taken away, because that last call makes
    // the channel read them. In the other order it would keep the previous settings.
    void Switch(const std::string& channel, const std::string& timing) {
        platform::SetEnvironmentValue("UIDATA_PLUGIN_DIAGNOSTICS", channel);
        platform::SetEnvironmentValue("UIDATA_PLUGIN_TIMING", timing);
        diagnostics::SetReceiver(nullptr);
    }

    testsupport::TempDirectory directory;
    std::string file;
};

TEST_F(DiagnosticsEnvironment, AFileGetsOneLinePerReportAndZeroSwitchesItOff) {
    // Loaded before the channel is switched on, so the file can hold only what the registrations
    // below report.
    ASSERT_TRUE(host.LoadLists(files, "A = true", "", "A = 1"));
    Switch(file, "");
    EXPECT_TRUE(diagnostics::On());
    EXPECT_FALSE(diagnostics::Timing());
    host.RegisterPlugin("B", &ReceiverHandler, &b);
    // The whole file is compared, so a second line would fail. The text must already be readable
    // when RegisterPlugin returns, with the channel still on.
    EXPECT_EQ(testsupport::ReadFile(file), "uidata: registration of 'B' refused: not an enabled default plug-in\n");

    // A channel of "0" wins over the timing switch: with timing set to "1", both queries still
    // give false. The refusal of C then has to leave the file as it was.
    Switch("0", "1");
    EXPECT_FALSE(diagnostics::On());
    EXPECT_FALSE(diagnostics::Timing());
    host.RegisterPlugin("C", &ReceiverHandler, &c);
    EXPECT_EQ(testsupport::ReadFile(file), "uidata: registration of 'B' refused: not an enabled default plug-in\n");
}

#if !defined(_WIN32)
// A FIFO that nobody reads: the report is lost, the host goes on.
TEST_F(DiagnosticsEnvironment, AFifoWithoutAReaderHoldsNobody) {
    const std::string fifo = testsupport::JoinPath(directory.Path(), "reports.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(host.LoadLists(files, "A = true", "", "A = 1"));
    // Opening a FIFO for writing normally blocks until a reader opens it. A channel that did so
    // would hang the test here or at the first report instead of failing an expectation.
    Switch(fifo, "");
    host.RegisterPlugin("B", &ReceiverHandler, &b);  // reported, never written
    // A second report shows that the lost first one neither blocks the next nor, as the check
    // below confirms, switches the channel off.
    host.RegisterPlugin("C", &ReceiverHandler, &c);
    EXPECT_TRUE(diagnostics::On());
}
#endif

TEST_F(DiagnosticsEnvironment, TimingReportsEachHandlersTime) {
    ASSERT_TRUE(host.LoadLists(files, "A = true", "", "A = 1"));
    Join("A", a, {"quote"});
    host.BuildMethodRoutes();
    // Switched on after joining and building the routes, so the single delivery below accounts for
    // the single line in the file.
    Switch(file, "1");
    EXPECT_EQ(Route("", "quote"), "A:a;");
    const std::string line = testsupport::ReadFile(file);
    EXPECT_THAT(line, testing::StartsWith("uidata: handler time "));
    EXPECT_THAT(line, testing::EndsWith(" ns: A\n"));
    // The measured time varies, so only both ends of the line are compared, and the first newline
    // being the last character proves there is one line. For an empty file both sides here would
    // be npos, but the prefix check above already fails.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

}  // namespace
