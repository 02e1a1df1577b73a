// uidata-host as its users run it: --check on a table of broken
// configurations, each with the line it must print; request files with bad
// lines; the example flow; exit statuses and usage errors.

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string BuiltFile(const std::string& name) {
    return testsupport::JoinPath(testsupport::ExecutableDirectory(), name);
}

std::string BuiltModule(const std::string& name) { return BuiltFile(name + UIDATA_MODULE_SUFFIX); }

// A host directory for one case, removed again. It lies in the build tree:
// --check reaches a configuration by a path relative to uidata-host's own
// directory, and on Windows the system's temporary folder may be on another drive.
class HostDirectory {
public:
    HostDirectory() : m_path(fs::path(testsupport::ExecutableDirectory()) / "demo-host-cases" / RandomName()) {
        fs::create_directories(m_path);
    }
    ~HostDirectory() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    HostDirectory(const HostDirectory&) = delete;
    HostDirectory& operator=(const HostDirectory&) = delete;

    std::string Path() const { return m_path.string(); }

private:
    static std::string RandomName() { return std::to_string(std::random_device()()); }

    fs::path m_path;
};

// A path as --check prints it.
std::string Shown(const std::string& path) { return fs::path(path).lexically_normal().string(); }

struct HostRun {
    int exitCode;
    std::vector<std::string> lines;

    bool HasLineContaining(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // The index of the first line containing `text` at or after `from`; -1 if none.
    int Find(const std::string& text, int from = 0) const {
        for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    std::string Output() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

HostRun RunHost(const std::vector<std::string>& arguments, const std::string& directory) {
    const testsupport::ProcessResult result =
        testsupport::RunProcess(BuiltFile("uidata-host" UIDATA_EXECUTABLE_SUFFIX), arguments, directory);
    HostRun run{result.exitCode, {}};
    std::istringstream output(result.output);
    for (std::string line; std::getline(output, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        run.lines.push_back(line);
    }
    return run;
}

// Replaces every "{name}" in `text`: {host} is the host directory of the case,
// {fixture:NAME} a fixture module of the build, {module} the module suffix.
std::string Expand(std::string text, const std::string& hostDirectory) {
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    for (size_t at = text.find("{fixture:"); at != std::string::npos; at = text.find("{fixture:")) {
        const size_t end = text.find('}', at);
        text.replace(at, end - at + 1, BuiltModule(text.substr(at + 9, end - at - 9)));
    }
    replaceAll("{host}", hostDirectory);
    replaceAll("{module}", UIDATA_MODULE_SUFFIX);
    return text;
}

// A script in which every list is sound, with one of them replaced.
std::string Script(const std::string& defaults, const std::string& customs, const std::string& order) {
    return "function GetDefaultPlugins() return " + defaults + " end\n" +
           "function GetCustomPlugins() return " + customs + " end\n" +
           "function SetPluginsOrder() return " + order + " end\n";
}

constexpr char kDefaults[] = "{ quote_panel = true, order_panel = true }";
constexpr char kCustoms[] = "{ P = [[{fixture:fixture_recorder}]] }";
constexpr char kOrder[] = "{ quote_panel = 1, order_panel = 2, P = 3 }";

struct BrokenConfiguration {
    const char* name;
    std::string script;  // written to the case's host directory; empty: no script at all
    const char* line;    // --check prints a line containing this
};

const std::vector<BrokenConfiguration>& BrokenConfigurations() {
    static const std::vector<BrokenConfiguration> cases = {
        {"no script", "", "dropped: the configuration cannot be run: cannot open {host}"},
        {"syntax error", "function GetDefaultPlugins( return {} end",
         "dropped: the configuration cannot be run: "},
        {"top-level error", "error('no configuration today')\n" + Script(kDefaults, kCustoms, kOrder),
         "uidataplugins.lua:1: no configuration today"},
        {"function missing",
         std::string("function GetDefaultPlugins() return ") + kDefaults + " end\n" +
             "function GetCustomPlugins() return " + kCustoms + " end\n",
         "dropped: SetPluginsOrder failed: attempt to call a nil value; nothing is ordered, so no method has a route"},
        {"function raises",
         "function GetCustomPlugins() error('no list', 0) end\n"
         "function GetDefaultPlugins() return { quote_panel = true } end\n"
         "function SetPluginsOrder() return { quote_panel = 1 } end\n",
         "dropped: GetCustomPlugins failed: no list; no custom plug-in is loaded"},
        {"list is not a table", Script("'quote_panel'", kCustoms, "{ P = 3 }"),
         "dropped: GetDefaultPlugins returned \"quote_panel\", not a table keyed by plug-in names; "
         "no plug-in may register"},
        {"default in capitals", Script("{ quote_panel = 'TRUE' }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value \"TRUE\" is neither true nor \"true\""},
        {"default with a blank", Script("{ quote_panel = ' true' }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value \" true\" is neither"},
        {"default as a number", Script("{ quote_panel = 1 }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value 1"},
        {"module file missing", Script(kDefaults, "{ P = [[{host}/missing{module}]] }", kOrder),
         "dropped: custom plug-in 'P': {host}/missing{module}: file not found"},
        {"module not a library", Script(kDefaults, "{ P = [[{host}/LuaInterface/plugin/uidataplugins.lua]] }", kOrder),
         "dropped: custom plug-in 'P': {host}/LuaInterface/plugin/uidataplugins.lua: cannot be loaded: "},
        {"module with a missing symbol", Script(kDefaults, "{ P = [[{fixture:fixture_unresolved}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:fixture_unresolved}: cannot be loaded: "},
        {"module without createsubplugin", Script(kDefaults, "{ P = [[{fixture:fixture_noexport}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:fixture_noexport}: no export createsubplugin"},
        {"module writes no handler", Script(kDefaults, "{ P = [[{fixture:fixture_nohandler}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:fixture_nohandler}: createsubplugin wrote no handler"},
        {"ordered name nobody lists", Script(kDefaults, kCustoms, "{ quote_panel = 1, order_panel = 2, P = 3, Z = 4 }"),
         "dropped: 'Z' has an order index but is neither an enabled default nor a custom plug-in"},
        {"ordered name in another case", Script(kDefaults, kCustoms, "{ Quote_Panel = 1, quote_panel = 5, order_panel = 2, P = 3 }"),
         "dropped: 'Quote_Panel' has an order index but is neither an enabled default nor a custom plug-in"},
        {"ordered default that is disabled",
         Script("{ quote_panel = true, order_panel = false }", kCustoms, "{ quote_panel = 1, order_panel = 2, P = 3 }"),
         "dropped: 'order_panel' has an order index but is neither an enabled default nor a custom plug-in "
         "(its default value does not enable it)"},
        {"order tie", Script(kDefaults, kCustoms, "{ quote_panel = 1, order_panel = 1.5, P = 3 }"),
         "dropped: 'order_panel' lost its order index to 'quote_panel', which has the same index"},
        {"plug-in without an index", Script(kDefaults, kCustoms, "{ quote_panel = 1, P = 3 }"),
         "dropped: 'order_panel' has no order index; it is on no method route"},
    };
    return cases;
}

TEST(DemoHostCheck, ExplainsEveryBrokenConfiguration) {
    for (const BrokenConfiguration& broken : BrokenConfigurations()) {
        SCOPED_TRACE(broken.name);
        const HostDirectory host;
        const std::string script = (fs::path(host.Path()) / "LuaInterface" / "plugin" / "uidataplugins.lua").string();
        if (!broken.script.empty()) testsupport::WriteFile(script, Expand(broken.script, host.Path()));
        const HostRun run = RunHost({"--check", host.Path()}, host.Path());
        // Paths are compared as --check shows them.
        std::string expected = Expand(broken.line, Shown(host.Path()));
#if defined(_WIN32)
        std::replace(expected.begin(), expected.end(), '/', '\\');
#endif
        EXPECT_TRUE(run.HasLineContaining(expected)) << "expected: " << expected << "\n" << run.Output();
        EXPECT_EQ(run.exitCode, 1) << run.Output();
    }
}

TEST(DemoHostCheck, SoundConfigurationDropsNothing) {
    const HostDirectory host;
    testsupport::WriteFile((fs::path(host.Path()) / "LuaInterface" / "plugin" / "uidataplugins.lua").string(),
                           Expand(Script(kDefaults, kCustoms, kOrder), host.Path()));
    const HostRun run = RunHost({"--check", host.Path()}, host.Path());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  P: " + Shown(BuiltModule("fixture_recorder")) + ": loaded, handler ready"))
        << run.Output();
    // uidata-host subscribes order_panel to method-order; P is not subscribed by anyone.
    EXPECT_TRUE(run.HasLineContaining("  method-order: order_panel")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  method-process-request: quote_panel, order_panel")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("nothing is dropped")) << run.Output();
}

TEST(DemoHostCheck, DefaultsToTheExampleConfigurationNextToTheHost) {
    const testsupport::TempDirectory elsewhere;
    const HostRun run = RunHost({"--check"}, elsewhere.Path());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  method-order: audit_log, order_panel")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  method-process-request: quote_panel, audit_log, order_panel"))
        << run.Output();
}

TEST(DemoHostCheck, MissingHostDirectoryCannotBeChecked) {
    const HostDirectory host;
    const HostRun run = RunHost({"--check", host.Path() + "/absent"}, host.Path());
    EXPECT_EQ(run.exitCode, 2) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("uidata-host: --check: ")) << run.Output();
}

struct BadLine {
    const char* line;
    const char* message;  // after "uidata-host: line N: "
};

TEST(DemoHostRequests, ReportsBadLinesAndGoesOn) {
    const std::vector<BadLine> badLines = {
        {"not json", "not JSON: column 1: "},
        {"{\"_CALL_METHOD\": \"method-response\"", "not JSON: "},
        {"{\"a\": \"x\"} {\"b\": \"y\"}", "not JSON: column 12: Extra non-whitespace after JSON value."},
        {"{\"a\": \"x\", \"a\": \"y\"}", "not JSON: column 12: Duplicate key: 'a'"},
        {"[\"_CALL_METHOD\"]", "not a JSON object"},
        {"\"method-response\"", "not a JSON object"},
        {"{\"quantity\": 100}", "member \"quantity\" is a number; a request holds strings, booleans and objects"},
        {"{\"_TASKITEM_DATA\": {\"legs\": [1, 2]}}", "member \"_TASKITEM_DATA.legs\" is an array"},
        {"{\"_TASKITEM_DATA\": {\"a\": {\"b\": null}}}", "member \"_TASKITEM_DATA.a.b\" is null"},
    };
    const std::string good = R"({"_SPECIFY_PLUGIN": "order_panel", "_CALL_METHOD": "method-plugin-init"})";
    std::string requests = good + "\n";
    for (const BadLine& bad : badLines) requests += std::string(bad.line) + "\n";
    requests += "\n# a comment, then the good line again\n" + good + "\n";
    const testsupport::TempDirectory directory;
    const std::string file = testsupport::JoinPath(directory.Path(), "requests.jsonl");
    testsupport::WriteFile(file, requests);

    const HostRun run = RunHost({file}, directory.Path());
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    for (size_t i = 0; i < badLines.size(); ++i) {
        const std::string expected = "uidata-host: line " + std::to_string(i + 2) + ": " + badLines[i].message;
        EXPECT_TRUE(run.HasLineContaining(expected)) << "expected: " << expected << "\n" << run.Output();
    }
    const std::string lastLine = std::to_string(badLines.size() + 4);
    EXPECT_GE(run.Find("line " + lastLine + ": "), 0) << run.Output();
    int inits = 0;
    for (const std::string& line : run.lines) inits += line == "  order_panel: OnPluginInit: ready" ? 1 : 0;
    EXPECT_EQ(inits, 2) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("uidata-host: " + std::to_string(badLines.size()) + " request lines failed"));
}

// The example requests, as scripts/demo.sh runs them: the receivers in the
// configured order, and a posted handle result routed inside the hook that posts it.
TEST(DemoHostRequests, ExampleFlowFollowsTheConfiguredOrder) {
    const testsupport::TempDirectory directory;
    const std::string file = testsupport::JoinPath(directory.Path(), "requests.jsonl");
    testsupport::WriteFile(file,
                           R"({"_CALL_METHOD": "method-process-request", "_TASKITEM_DATA": {"symbol": "600000"}})"
                           "\n"
                           R"({"_SPECIFY_PLUGIN": "no_such_panel", "_CALL_METHOD": "method-order", "_TASKITEM_DATA": {}})"
                           "\n"
                           R"({"_CALL_METHOD": "method-quote", "_TASKITEM_DATA": {"symbol": "600036"}})"
                           "\n");
    const HostRun run = RunHost({file}, directory.Path());
    ASSERT_EQ(run.exitCode, 0) << run.Output();

    const int quote = run.Find("  quote_panel: OnProcessRequest");
    const int audit = run.Find("  audit_log (sub-plugin) got method-process-request", quote);
    const int order = run.Find("  order_panel: OnProcessRequest task {\"audited_by\":\"audit_log\"", audit);
    EXPECT_TRUE(quote >= 0 && audit > quote && order > audit) << run.Output();

    const int posts = run.Find("  order_panel: submits the order and posts a handle result");
    const int handled = run.Find("  quote_panel: marks the result handled", posts);
    const int seen = run.Find("  order_panel: OnProcessResponse", handled);
    const int returned = run.Find("  order_panel: post returned", seen);
    EXPECT_TRUE(posts >= 0 && handled > posts && seen > handled && returned > seen) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("\"_RESULT_PARAM_HANDLE\":true")) << run.Output();

    EXPECT_TRUE(run.HasLineContaining(
        "  send from uidata_plugin_uidatamgr: {\"_CALL_ADDPARAM\":\"600036\",\"_CALL_METHOD\":\"method-query-quote\","
        "\"_CALL_MODULE\":\"quote_server\",\"_TASKITEM_DATA\":{\"symbol\":\"600036\"},\"module_name\":\"FrameTunnel\"}"))
        << run.Output();
}

struct Invocation {
    const char* name;
    std::vector<std::string> arguments;  // expanded as in the --check table
    int exitCode;
    const char* line;  // a line of the output contains this
};

TEST(DemoHostCommandLine, ExitStatusesAndMessages) {
    const testsupport::TempDirectory directory;
    const std::string requests = testsupport::JoinPath(directory.Path(), "requests.jsonl");
    testsupport::WriteFile(requests, "{\"_CALL_METHOD\": \"method-response\"}\n");
    const std::vector<Invocation> invocations = {
        {"help", {"--help"}, 0, "Usage: uidata-host [--module FILE] [REQUESTS]"},
        {"short help", {"-h"}, 0, "       uidata-host --check [HOST_DIR]"},
        {"requests", {requests}, 0, "line 1: {\"_CALL_METHOD\":\"method-response\"}"},
        {"module missing", {"--module", "{host}/missing{module}", requests}, 2,
         "uidata-host: cannot load the module {host}/missing{module}: "},
        {"module is not a library", {"--module={host}/requests.jsonl", requests}, 2,
         "uidata-host: cannot load the module {host}/requests.jsonl: "},
        {"module without create", {"--module", "{fixture:fixture_recorder}", requests}, 2,
         "uidata-host: the module {fixture:fixture_recorder} has no export create: "},
        {"requests file missing", {"{host}/absent.jsonl"}, 2, "uidata-host: cannot open {host}/absent.jsonl"},
        {"unknown option", {"--verbose"}, 2, "uidata-host: unknown option '--verbose'"},
        {"module without a file", {"--module"}, 2, "uidata-host: option '--module' needs a FILE"},
        {"two request files", {requests, requests}, 2, "uidata-host: too many operands: "},
        {"check with a module", {"--check", "--module", "x"}, 2, "uidata-host: '--check' reads no module"},
        {"usage error points to help", {"--verbose"}, 2, "Try 'uidata-host --help' for more information."},
    };
    for (const Invocation& invocation : invocations) {
        SCOPED_TRACE(invocation.name);
        std::vector<std::string> arguments;
        for (const std::string& argument : invocation.arguments) arguments.push_back(Expand(argument, directory.Path()));
        const HostRun run = RunHost(arguments, directory.Path());
        const std::string expected = Expand(invocation.line, directory.Path());
        EXPECT_EQ(run.exitCode, invocation.exitCode) << run.Output();
        EXPECT_TRUE(run.HasLineContaining(expected)) << "expected: " << expected << "\n" << run.Output();
    }
}

}  // namespace
