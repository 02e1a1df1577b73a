// uidata-host as its users run it: --check on a table of broken
// configurations, each with the line it must print; an author's own wiring in
// --check and in a run against another host folder, with the module's notes
// and the timing; the dot and JSON reports; request files with bad lines; the
// example flow; exit statuses and usage errors.

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>

#if !defined(_WIN32)
#include <sys/stat.h>  // mkfifo
#endif

#include "platform/Platform.h"
#include "tests/support/ForeignAbi.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Resolves a build product against the test program's own directory, because RunHost starts
// programs in other working directories, where a relative name would point elsewhere. Nothing here
// checks that the file exists: a missing uidata-host shows only when RunHost tries to start it.
std::string BuiltFile(const std::string& name) {
    return testsupport::JoinPath(testsupport::ExecutableDirectory(), name);
}

using testsupport::BuiltModule;

// A host directory for one case, removed again. It lies in the build tree:
// --check reaches a configuration by a path relative to uidata-host's own
// directory, and on Windows the system's temporary folder may be on another drive.
class HostDirectory {
public:
    // The random last component keeps cases apart, also when several test processes share one
    // build tree. create_directories makes the demo-host-cases parent on first use. The folder
    // starts without a configuration script, which is what the "no script" case needs; a test that
    // wants one calls WriteScript.
    HostDirectory() : m_path(fs::path(testsupport::ExecutableDirectory()) / "demo-host-cases" / RandomName()) {
        fs::create_directories(m_path);
    }
    ~HostDirectory() {
        // The error_code overload reports a failed removal into `ignored` instead of throwing. An
        // exception that leaves a destructor ends the whole test program, so a file still held
        // open, for example a module on Windows, must not raise one here.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Two copies would name one folder, and the first to be destroyed would remove it under the
    // other. The set-up classes below hold a HostDirectory by value and so cannot be copied
    // either.
    HostDirectory(const HostDirectory&) = delete;
    HostDirectory& operator=(const HostDirectory&) = delete;

    std::string Path() const { return m_path.string(); }
    // The folder's configuration script.
    std::string Script() const { return (m_path / "LuaInterface" / "plugin" / "uidataplugins.lua").string(); }
    // Writes `text` as it stands. Tokens such as {host} and {fixture:NAME} have to go through
    // Expand first, and {host} needs Path(), so the usual order is: construct the directory,
    // expand the script with its path, then write it.
    void WriteScript(const std::string& text) const { testsupport::WriteFile(Script(), text); }

private:
    // The number is drawn anew at each call and is written as decimal digits, so the result is a
    // valid folder name on every platform.
    static std::string RandomName() { return std::to_string(std::random_device()()); }

    fs::path m_path;
};

// A path as --check prints it.
std::string Shown(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// One finished run of uidata-host: its exit status and its captured output, cut into lines without
// their line ends. Standard output and standard error arrive in the same list, so a test that
// wants the report alone has to look for its first line, as ReportFrom does.
struct HostRun {
    int exitCode;
    std::vector<std::string> lines;

    // Compares whole lines. That matters where an expected text is also the beginning of a longer
    // message: "... not an enabled default plug-in" must not be satisfied by the same line with a
    // suggestion appended after a semicolon.
    bool HasLine(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // Matches inside a single line, so `text` must not hold a line break. Its position in the line
    // is free, which lets the expected texts leave out a beginning or an end that differs between
    // systems.
    bool HasLineContaining(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // The index of the first line containing `text` at or after `from`; -1 if none.
    int Find(const std::string& text, int from = 0) const {
        // A negative `from` turns into a huge index, so the loop does not run and the answer is
        // -1. Chained searches rest on this: when one step is not found, its -1 makes the next
        // step fail too instead of starting again at the top. The line at `from` itself is
        // searched as well.
        for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    // Puts the lines together again for failure messages and for the size check of the shared bag
    // test. Each line ends in a plain newline here, whatever it ended in before.
    std::string Output() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

HostRun RunHost(const std::vector<std::string>& arguments, const std::string& directory) {
    // `directory` becomes the working directory of the program, not a place where the program is
    // looked for. Many tests pass a folder unrelated to the host directory, so that a file found
    // by way of the current directory would show up as a wrong result.
    const testsupport::ProcessResult result =
        testsupport::RunProcess(BuiltFile(std::string("uidata-host") + platform::kExecutableSuffix), arguments, directory);
    HostRun run{result.exitCode, {}};
    std::istringstream output(result.output);
    // getline yields no extra empty line after a final newline, so lines.back() is the last line
    // that was printed. A last line without a newline is kept too.
    for (std::string line; std::getline(output, line);) {
        // Windows programs end text lines with a carriage return and a newline, and getline
        // removes only the newline. Left in place, the carriage return would make the whole-line
        // comparison of HasLine fail there and nowhere else.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        run.lines.push_back(line);
    }
    return run;
}

// Replaces every "{name}" in `text`: {host} is the host directory of the case,
// {fixture:NAME} a fixture module of the build, {module} the module suffix.
std::string Expand(std::string text, const std::string& hostDirectory) {
    // The search goes on behind the inserted text, at + to.size(), so a replacement that happens
    // to contain `from` is not expanded again and the loop ends. `from` must not be empty.
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    // "{fixture:" has 9 characters. For "{fixture:fixture_recorder}" at position 0 the closing
    // brace is at 25, so the name is the 16 characters from position 9, and all 26 characters are
    // replaced. Each pass removes one token, and the search then starts again from the front.
    for (size_t at = text.find("{fixture:"); at != std::string::npos; at = text.find("{fixture:")) {
        const size_t end = text.find('}', at);
        text.replace(at, end - at + 1, BuiltModule(text.substr(at + 9, end - at - 9)));
    }
    // Only these exact tokens are replaced. The braces of Lua tables such as "{ P = 3 }" pass
    // through untouched, so scripts and expected lines can hold both.
    replaceAll("{host}", hostDirectory);
    replaceAll("{module}", platform::kModuleSuffix);
    return text;
}

// A line that names a path of the case's host folder as --check shows it.
std::string ShownLine(const std::string& line, const std::string& hostDirectory) {
    // The folder goes in as --check shows it, normalized, while the script of the same case is
    // written with the path as HostDirectory gives it. On Windows the slashes written after {host}
    // in an expected line must become backslashes as well, hence the replacement over the whole
    // line.
    std::string shown = Expand(line, Shown(hostDirectory));
#if defined(_WIN32)
    std::replace(shown.begin(), shown.end(), '/', '\\');
#endif
    return shown;
}

// A script in which every list is sound, with one of them replaced.
std::string Script(const std::string& defaults, const std::string& customs, const std::string& order) {
    return "function GetDefaultPlugins() return " + defaults + " end\n" +
           "function GetCustomPlugins() return " + customs + " end\n" +
           "function SetPluginsOrder() return " + order + " end\n";
}

// These three fit together: two enabled defaults, one custom plug-in, and a distinct order index
// for each of the three names. A case that replaces one of them therefore gets the drops that
// follow from its own change. Replacing a list can affect the names in the others, which is why
// some cases pass a shorter order too.
constexpr char kDefaults[] = "{ quote_panel = true, order_panel = true }";
// The fixture token has to be expanded before the script is written. The Lua long brackets [[ ]]
// take the path literally; in a quoted string the backslashes of a Windows path would be read as
// escapes.
constexpr char kCustoms[] = "{ P = [[{fixture:fixture_recorder}]] }";
constexpr char kOrder[] = "{ quote_panel = 1, order_panel = 2, P = 3 }";

// The report on standard output, from the line `first` on: the fixture
// modules' own lines, which uidata-host sends to standard error while it
// loads them, come first in the captured output.
std::string ReportFrom(const HostRun& run, const std::string& first) {
    // If no line contains `first`, Find gives -1, the loop does not run and the result is empty.
    // Otherwise everything to the end of the output belongs to the report. The match may lie
    // anywhere in the line: with "{" the first line holding a brace starts the JSON.
    std::string report;
    for (int at = run.Find(first); at >= 0 && static_cast<size_t>(at) < run.lines.size(); ++at)
        report += run.lines[static_cast<size_t>(at)] + "\n";
    return report;
}

// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros return without a value and
// cannot stand in a function that returns one. Text that does not parse fails the test, with the
// text in the message, and the caller goes on with what is in `value`.
Json::Value ParsedJson(const std::string& text) {
    Json::Value value;
    std::istringstream input(text);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), input, &value, &errors)) << errors << text;
    return value;
}

#if defined(_MSC_VER)
// Both forms are string literals, joined by the compiler with the literals around them in the
// tables. They end directly behind the error number, so what follows it inside the parenthesis is
// not compared. The branch depends on the compiler of this test, which stands for that of the host
// built with it.
#  define UIDATA_FOREIGN_MODULE_PROBLEM "the module cannot be loaded: " UIDATA_TEST_OTHER_ABI " (error 126"
#else
#  define UIDATA_FOREIGN_MODULE_PROBLEM "no export createsubplugin: " UIDATA_TEST_OTHER_ABI " (error 127"
#endif

// Both texts may hold tokens. They are expanded for each case in the test and not in the table,
// because {host} names a folder that is created, under a random name, only when the case runs.
struct BrokenConfiguration {
    const char* name;
    std::string script;  // written to the case's host directory; empty: no script at all
    const char* line;    // --check prints a line containing this
};

// The table is built at the first call and lives until the program ends, so the reference stays
// valid. Where a case spoils the defaults, its order is cut to "{ P = 3 }": an index for a name
// that is no longer enabled would add a drop of its own and blur what the case shows.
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
         "dropped: GetDefaultPlugins returned \"quote_panel\" (a string), not a table keyed by plug-in names; "
         "no plug-in may register"},
        {"list is a number", Script(kDefaults, "42", kOrder),
         "dropped: GetCustomPlugins returned 42 (a number, or a string of one), not a table keyed by plug-in names; "
         "no custom plug-in is loaded"},
        {"list of numbered entries", Script(kDefaults, kCustoms, "{ 'quote_panel', 'order_panel' }"),
         "dropped: SetPluginsOrder returned [\"quote_panel\",\"order_panel\"] (a table of numbered entries), "
         "not a table keyed by plug-in names"},
        {"default in capitals", Script("{ quote_panel = 'TRUE' }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value \"TRUE\" (a string) is neither true nor "
         "\"true\""},
        {"default with a blank", Script("{ quote_panel = ' true' }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value \" true\" (a string) is neither"},
        {"default as a number", Script("{ quote_panel = 1 }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value 1 (a number) is neither"},
        {"default as a table", Script("{ quote_panel = { true } }", kCustoms, "{ P = 3 }"),
         "dropped: default plug-in 'quote_panel' is not enabled: its value [true] (a table of numbered entries)"},
        {"module file missing", Script(kDefaults, "{ P = [[{host}/missing{module}]] }", kOrder),
         "dropped: custom plug-in 'P': {host}/missing{module}: the module cannot be loaded: file not found"},
        {"bare module name of no file", Script(kDefaults, "{ P = [[missing{module}]] }", kOrder),
         "dropped: custom plug-in 'P': missing{module}: the module cannot be loaded: file not found beside the host "
         "executable ({host}/missing{module}), nor by the system's search ("},
        {"module as a number", Script(kDefaults, "{ P = 5 }", kOrder),
         "dropped: custom plug-in 'P': 5.000: its value 5 (a number) is no module path (a string); read as one, the "
         "module cannot be loaded: file not found beside the host executable ({host}/5.000)"},
        {"module as a table", Script(kDefaults, "{ P = { 'a' } }", kOrder),
         "dropped: custom plug-in 'P': its value [\"a\"] (a table of numbered entries) is no module path (a string); "
         "read as one, the module cannot be loaded: empty module path"},
        {"module not a library", Script(kDefaults, "{ P = [[{host}/LuaInterface/plugin/uidataplugins.lua]] }", kOrder),
         "dropped: custom plug-in 'P': {host}/LuaInterface/plugin/uidataplugins.lua: the module cannot be loaded: "},
        {"module with a missing symbol", Script(kDefaults, "{ P = [[{fixture:fixture_unresolved}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:fixture_unresolved}: the module cannot be loaded: "},
        {"module without createsubplugin", Script(kDefaults, "{ P = [[{fixture:fixture_noexport}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:fixture_noexport}: no export createsubplugin"},
        {"module writes no handler", Script(kDefaults, "{ P = [[{fixture:fixture_nohandler}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:fixture_nohandler}: createsubplugin wrote no handler"},
        {"ordered name nobody lists", Script(kDefaults, kCustoms, "{ quote_panel = 1, order_panel = 2, P = 3, Z = 4 }"),
         "dropped: 'Z' has an order index but is neither an enabled default nor a custom plug-in"},
        {"ordered name in another case", Script(kDefaults, kCustoms, "{ Quote_Panel = 1, quote_panel = 5, order_panel = 2, P = 3 }"),
         "dropped: 'Quote_Panel' has an order index but is neither an enabled default nor a custom plug-in; "
         "did you mean 'quote_panel'?"},
        {"ordered default that is disabled",
         Script("{ quote_panel = true, order_panel = false }", kCustoms, "{ quote_panel = 1, order_panel = 2, P = 3 }"),
         "dropped: 'order_panel' has an order index but is neither an enabled default nor a custom plug-in "
         "(its default value does not enable it)"},
        {"order tie", Script(kDefaults, kCustoms, "{ quote_panel = 1, order_panel = 1.5, P = 3 }"),
         "dropped: 'order_panel' lost its order index to 'quote_panel', which has the same index"},
        {"plug-in without an index", Script(kDefaults, kCustoms, "{ quote_panel = 1, P = 3 }"),
         "dropped: 'order_panel' has no order index; it is on no method route"},
#if defined(_WIN32)
        // Windows's "module not found" for a file that is there: the DLL it
        // imports is not (the fixture's, built into a folder of its own).
        {"module whose DLL is missing", Script(kDefaults, "{ P = [[{fixture:fixture_unresolved}]] }", kOrder),
         "(the file is there: a DLL that it needs is not found; of its imports, this process has not loaded "
         "fixture_missing_dependency.dll)"},
#endif
#if defined(UIDATA_FOREIGN_ABI_FIXTURE)
        // The MinGW fixture does not load in a Microsoft-ABI host; the Microsoft one loads in a MinGW host.
        {"module of the other C++ ABI", Script(kDefaults, "{ P = [[{fixture:" UIDATA_FOREIGN_ABI_FIXTURE "}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:" UIDATA_FOREIGN_ABI_FIXTURE "}: " UIDATA_FOREIGN_MODULE_PROBLEM},
        // Wine loads this one, and the module keeps it: its import table tells.
        {"module of the other C++ ABI that loads",
         Script(kDefaults, "{ P = [[{fixture:" UIDATA_FOREIGN_SUBPLUGIN_FIXTURE "}]] }", kOrder),
         "dropped: custom plug-in 'P': {fixture:" UIDATA_FOREIGN_SUBPLUGIN_FIXTURE "}: " UIDATA_TEST_OTHER_ABI},
#endif
    };
    return cases;
}

TEST(DemoHostCheck, ExplainsEveryBrokenConfiguration) {
    for (const BrokenConfiguration& broken : BrokenConfigurations()) {
        SCOPED_TRACE(broken.name);
        // A new folder for each case, so that no script or module of the case before can be found.
        // It is destroyed at the end of the loop body, after the program has ended and released
        // its files.
        const HostDirectory host;
        const std::string script = host.Script();
        // An empty script means that no file is written at all, not an empty one: the first case
        // needs the host to fail at opening the file. An empty file would open and then lack all
        // three functions.
        if (!broken.script.empty()) testsupport::WriteFile(script, Expand(broken.script, host.Path()));
        const HostRun run = RunHost({"--check", host.Path()}, host.Path());
        // The report may hold other lines for the same mistake, so the test asks for one line
        // containing the expected text. The expected text goes through ShownLine, because --check
        // prints normalized paths while the script holds them as written.
        const std::string expected = ShownLine(broken.line, host.Path());
        EXPECT_TRUE(run.HasLineContaining(expected)) << "expected: " << expected << "\n" << run.Output();
        // Status 1 says that the check was carried out and something was dropped. A folder that
        // cannot be checked gives 2 instead, as MissingHostDirectoryCannotBeChecked shows, so this
        // also tells a found problem from a check that did not take place.
        EXPECT_EQ(run.exitCode, 1) << run.Output();
    }
}

TEST(DemoHostCheck, SoundConfigurationDropsNothing) {
    const HostDirectory host;
    host.WriteScript(Expand(Script(kDefaults, kCustoms, kOrder), host.Path()));
    // Each --wire value is one argument with blanks inside: a kind, a name, for a child its
    // module, then the methods to subscribe. Together the three entries cover every name in
    // kOrder, so no plug-in is left without a subscription, which would count as a drop.
    const HostRun run = RunHost({"--check", host.Path(), "--wire", "child quote_panel example_panels method-quote",
                                 "--wire", "child order_panel example_panels method-order", "--wire",
                                 "sub-plugin P method-order"},
                                host.Path());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  P: " + Shown(BuiltModule("fixture_recorder")) + ": loaded, handler ready"))
        << run.Output();
    // The receivers stand in the order of their indices: order_panel has 2 and P has 3. The next
    // line lists all three names for method-process-request although no wiring entry mentions that
    // method; being wired up at all puts them on that route.
    EXPECT_TRUE(run.HasLineContaining("  method-order: order_panel, P")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  method-process-request: quote_panel, order_panel, P")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("nothing is dropped")) << run.Output();
}

// The example wiring belongs to the example configuration: another folder
// checked without the author's wiring has its configuration checked, its
// routes not, and says so; that is no failure.
TEST(DemoHostCheck, AnotherFolderWithoutWiringChecksNoRouteAndSaysSo) {
    const HostDirectory host;
    host.WriteScript(Expand(Script(kDefaults, kCustoms, kOrder), host.Path()));
    const HostRun text = RunHost({"--check", host.Path()}, host.Path());
    EXPECT_EQ(text.exitCode, 0) << text.Output();
    EXPECT_TRUE(text.HasLineContaining("(no wiring given: the routes below assume that every enabled default "
                                       "registers and subscribes nothing"))
        << text.Output();
    // Without a wiring the defaults are assumed to subscribe nothing, so no route may list the two
    // panels side by side. If they appeared, the example's wiring would have been applied to a
    // folder it does not belong to.
    EXPECT_FALSE(text.HasLineContaining("quote_panel, order_panel")) << text.Output();
    EXPECT_EQ(text.lines.back(), "nothing is dropped from the configuration, but no route is checked: no wiring given");

    // The same state in JSON: the missing wiring is an entry under "notes" and not under
    // "dropped". Scripts that read the report can then keep to one rule, that an empty "dropped"
    // goes with status 0.
    const HostRun json = RunHost({"--check", host.Path(), "--format=json"}, host.Path());
    EXPECT_EQ(json.exitCode, 0) << json.Output();
    const Json::Value report = ParsedJson(ReportFrom(json, "{"));
    EXPECT_EQ(report["wiring"].asString(), "none");
    EXPECT_EQ(report["notes"][0]["kind"].asString(), "no_wiring") << json.Output();
    EXPECT_EQ(report["dropped"].size(), 0u) << json.Output();

    // A graph consists of routes alone, so without a wiring there is nothing to draw. The format
    // is refused with status 2, and the last check makes sure that no half-made graph is printed
    // that a pipe to Graphviz would accept.
    const HostRun dot = RunHost({"--check", host.Path(), "--format=dot"}, host.Path());
    EXPECT_EQ(dot.exitCode, 2) << dot.Output();
    EXPECT_TRUE(dot.HasLineContaining("uidata-host: '--format=dot' draws the routes of a wiring")) << dot.Output();
    EXPECT_FALSE(dot.HasLineContaining("digraph")) << dot.Output();
}

// --check of `host` with `options` after the folder, run in the folder.
HostRun Check(const HostDirectory& host, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--check", host.Path()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunHost(arguments, host.Path());
}

// An empty `wiring` runs the check without any --wire, which differs from a wiring that subscribes
// nobody: the first leaves the routes unchecked, the second reports enabled names that nothing
// subscribes.
struct ExitCase {
    const char* name;
    std::string script;
    std::vector<std::string> wiring;
    int exitCode;
};

// One rule, in every format: the status is 1 exactly when something is
// dropped (a line "dropped: ", an entry of the JSON's "dropped"); notes
// and a missing wiring leave it 0.
TEST(DemoHostCheck, TheExitStatusIsOneExactlyWhenSomethingIsDropped) {
    // These entries name no methods, and yet nothing is dropped for it: a plug-in that is wired up
    // counts as subscribed even without methods of its own.
    const std::vector<std::string> wired = {"--wire", "child quote_panel example_panels", "--wire",
                                            "child order_panel example_panels", "--wire", "sub-plugin P"};
    const std::vector<ExitCase> cases = {
        {"sound, wired", Script(kDefaults, kCustoms, kOrder), wired, 0},
        {"sound, no wiring", Script(kDefaults, kCustoms, kOrder), {}, 0},
        {"a note only", Script(kDefaults, kCustoms, "{ quote_panel = 'first', order_panel = 2, P = 3 }"), wired, 0},
        {"a drop of the configuration", Script("{ quote_panel = 'TRUE' }", kCustoms, "{ P = 3 }"), {}, 1},
        {"a drop of the wiring", Script(kDefaults, kCustoms, kOrder), {"--wire", "sub-plugin nobody"}, 1},
    };
    for (const ExitCase& exit : cases) {
        SCOPED_TRACE(exit.name);
        const HostDirectory host;
        host.WriteScript(Expand(exit.script, host.Path()));
        const HostRun text = Check(host, exit.wiring);
        EXPECT_EQ(text.exitCode, exit.exitCode) << text.Output();
        // The colon and the blank are part of the search. The closing line of a sound check says
        // "nothing is dropped from the configuration", which a search for "dropped" alone would
        // take for a drop.
        EXPECT_EQ(text.Find("dropped: ") >= 0, exit.exitCode == 1) << text.Output();
        // The options are copied because the case is const and the JSON run needs one more. Both
        // runs use the same folder and wiring, so a difference in status can come from the format
        // alone.
        std::vector<std::string> options = exit.wiring;
        options.push_back("--format=json");
        const HostRun json = Check(host, options);
        EXPECT_EQ(json.exitCode, exit.exitCode) << json.Output();
        EXPECT_EQ(ParsedJson(ReportFrom(json, "{"))["dropped"].size() != 0, exit.exitCode == 1) << json.Output();
    }
}

struct Suggestion {
    const char* name;
    std::string script;
    std::vector<std::string> wiring;
    const char* line;  // --check prints this line, whole
};

// A name that is a slip of another gets a suggestion that names the misspelt
// side as such: a name that refers to a plug-in (an order key, an enabled
// default, a wired sub-plugin) is the slip, the plug-in's name the right one.
TEST(DemoHostCheck, SuggestionsShowWhichNameIsMisspelt) {
    // The first two cases run the same script. One slip, 'qoute_panel' for 'quote_panel', gives
    // two drops: the order key belongs to no plug-in, and the real plug-in has no index. Each line
    // has to point to the same name as the wrong one. The 'quote_panel2' case expects no
    // suggestion: the close name 'quote_panel' is enabled, but another child already registers as
    // it.
    const std::vector<Suggestion> cases = {
        {"an order key", Script(kDefaults, kCustoms, "{ qoute_panel = 1, order_panel = 2, P = 3 }"), {},
         "dropped: 'qoute_panel' has an order index but is neither an enabled default nor a custom plug-in; "
         "did you mean 'quote_panel'?"},
        {"the plug-in of an order key", Script(kDefaults, kCustoms, "{ qoute_panel = 1, order_panel = 2, P = 3 }"), {},
         "dropped: 'quote_panel' has no order index; it is on no method route; the order names 'qoute_panel', "
         "which is no plug-in: a misspelling of 'quote_panel'?"},
        {"an enabled default of a child", Script("{ qoute_panel = true }", kCustoms, "{ qoute_panel = 1, P = 2 }"),
         {"--wire", "child quote_panel example_panels"},
         "dropped: child 'quote_panel' is refused registration: not an enabled default plug-in; the configuration "
         "enables 'qoute_panel', which no plug-in registers as: a misspelling of 'quote_panel'?"},
        {"no default that a child registers as", Script(kDefaults, kCustoms, kOrder),
         {"--wire", "child quote_panel example_panels", "--wire", "child order_panel example_panels", "--wire",
          "child quote_panel2 example_panels"},
         "dropped: child 'quote_panel2' is refused registration: not an enabled default plug-in"},
        {"a wired sub-plugin", Script(kDefaults, "{ ticker = [[{fixture:fixture_recorder}]] }", kOrder),
         {"--wire", "sub-plugin tikcer"},
         "dropped: sub-plugin 'tikcer' is not a custom plug-in here: it has no handler; did you mean 'ticker'?"},
    };
    for (const Suggestion& suggestion : cases) {
        SCOPED_TRACE(suggestion.name);
        const HostDirectory host;
        host.WriteScript(Expand(suggestion.script, host.Path()));
        const HostRun run = Check(host, suggestion.wiring);
        // The whole line is compared, so a suggestion where none is due fails as surely as a
        // missing one. The 'quote_panel2' case depends on this, since its expected line is the
        // bare refusal.
        EXPECT_TRUE(run.HasLine(suggestion.line)) << "expected: " << suggestion.line << "\n" << run.Output();
        EXPECT_EQ(run.exitCode, 1) << run.Output();
    }
}

TEST(DemoHostCheck, DefaultsToTheExampleConfigurationNextToTheHost) {
    // The working directory is an empty temporary folder. A configuration can therefore come only
    // from the place next to the executable, which is what --check without a folder must use.
    const testsupport::TempDirectory elsewhere;
    const HostRun run = RunHost({"--check"}, elsewhere.Path());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  method-order: audit_log, order_panel")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  method-process-request: quote_panel, audit_log, order_panel"))
        << run.Output();
}

TEST(DemoHostCheck, MissingHostDirectoryCannotBeChecked) {
    const HostDirectory host;
    // The parent exists and is new, so "/absent" cannot be there by chance. Status 2 tells a
    // script that nothing was checked, as opposed to 1 for a check with drops.
    const HostRun run = RunHost({"--check", host.Path() + "/absent"}, host.Path());
    EXPECT_EQ(run.exitCode, 2) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("uidata-host: --check: ")) << run.Output();
}

struct BadLine {
    std::string line;
    const char* message;  // after "uidata-host: line N: "
};

// An object nested `depth` deep: {"a":{"a":...{}...}}.
std::string Nested(int depth) {
    // Nested(3) gives {"a":{"a":{}}}: the loop opens depth - 1 = 2 objects, the innermost "{}" is
    // the third level, and two braces close the outer ones. `depth` must be at least 1; for 0 the
    // count of closing braces would turn into a huge number.
    std::string line;
    for (int i = 1; i < depth; ++i) line += "{\"a\":";
    return line + "{}" + std::string(static_cast<size_t>(depth - 1), '}');
}

TEST(DemoHostRequests, ReportsBadLinesAndGoesOn) {
    // The columns count from 1. In {"a": "x"} {"b": "y"} the first object takes columns 1 to 10
    // and a blank is at 11, so the surplus text starts at 12. In the duplicate-key line the comma
    // is at 10, and the second "a" starts at 12 as well. The last entry is nested one level deeper
    // than the 1000 that are allowed.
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
        {Nested(1001), "not JSON: nested deeper than 1000 levels"},
    };
    // The same sound request stands before and after the bad ones. The first shows that the host
    // works at all, the second that no bad line ended the run or spoiled what came after it.
    const std::string good = R"({"_SPECIFY_PLUGIN": "order_panel", "_CALL_METHOD": "method-plugin-init"})";
    std::string requests = good + "\n";
    for (const BadLine& bad : badLines) requests += bad.line + "\n";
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
    // badLines.size() + 4 is the second good request: 10 + 4 = 14. It is found in the trace only
    // if the skipped blank and comment lines were counted.
    const std::string lastLine = std::to_string(badLines.size() + 4);
    EXPECT_GE(run.Find("line " + lastLine + ": "), 0) << run.Output();
    int inits = 0;
    // Counts whole lines equal to the hook's message. Exactly 2 means that both good requests
    // reached order_panel once, and that none of the bad lines was sent on in part.
    for (const std::string& line : run.lines) inits += line == "  | order_panel: OnPluginInit: ready" ? 1 : 0;
    EXPECT_EQ(inits, 2) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("uidata-host: " + std::to_string(badLines.size()) + " request lines failed"));
}

// The example requests, as scripts/demo.sh runs them: the receivers in the
// configured order, and a posted handle result routed inside the hook that posts it.
TEST(DemoHostRequests, ExampleFlowFollowsTheConfiguredOrder) {
    const testsupport::TempDirectory directory;
    const std::string file = testsupport::JoinPath(directory.Path(), "requests.jsonl");
    // The second request names a plug-in that does not exist and still has to reach order_panel: a
    // request whose plug-in has no handler goes by its method instead. The third gives
    // method-quote a receiver that sends a request of its own, checked at the end.
    testsupport::WriteFile(file,
                           R"({"_CALL_METHOD": "method-process-request", "_TASKITEM_DATA": {"symbol": "600000"}})"
                           "\n"
                           R"({"_SPECIFY_PLUGIN": "no_such_panel", "_CALL_METHOD": "method-order", "_TASKITEM_DATA": {}})"
                           "\n"
                           R"({"_CALL_METHOD": "method-quote", "_TASKITEM_DATA": {"symbol": "600036"}})"
                           "\n");
    const HostRun run = RunHost({file}, directory.Path());
    ASSERT_EQ(run.exitCode, 0) << run.Output();

    // Each search starts where the one before ended, so the three receivers must appear in this
    // order and not merely somewhere. Find also looks at its starting line, hence the strict
    // comparisons below. The task that order_panel shows already holds "audited_by", so it got
    // what audit_log had changed.
    const int quote = run.Find("  | quote_panel: OnProcessRequest");
    const int audit = run.Find("  | audit_log (sub-plugin) got method-process-request", quote);
    const int order = run.Find("  | order_panel: OnProcessRequest task {\"audited_by\":\"audit_log\"", audit);
    EXPECT_TRUE(quote >= 0 && audit > quote && order > audit) << run.Output();

    // "post returned" has to come last. If the result were queued and routed later, order_panel
    // would print that its post had returned before quote_panel and its own OnProcessResponse had
    // seen the result.
    const int posts = run.Find("  | order_panel: submits the order and posts a handle result");
    const int handled = run.Find("  | quote_panel: marks the result handled", posts);
    const int seen = run.Find("  | order_panel: OnProcessResponse", handled);
    const int returned = run.Find("  | order_panel: post returned", seen);
    EXPECT_TRUE(posts >= 0 && handled > posts && seen > handled && returned > seen) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("\"_RESULT_PARAM_HANDLE\":true")) << run.Output();

    // The members are compared as one string, so their order counts: it is by byte value, which
    // puts the names that begin with an underscore before "module_name". "_CALL_ADDPARAM" carries
    // the symbol of the third request.
    EXPECT_TRUE(run.HasLineContaining(
        "  send from uidata_plugin_uidatamgr: {\"_CALL_ADDPARAM\":\"600036\",\"_CALL_METHOD\":\"method-query-quote\","
        "\"_CALL_MODULE\":\"quote_server\",\"_TASKITEM_DATA\":{\"symbol\":\"600036\"},\"module_name\":\"FrameTunnel\"}"))
        << run.Output();
}

// Arguments and expected line may both hold tokens, and {host} here is the temporary folder of the
// test, which has no configuration in it. It serves merely as a place for request files, wiring
// files and names that are absent.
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
    // The comment and the sound entry come first on purpose. The expected message says
    // "bad.wiring:3:", which is right only if comment lines are counted. The sound entry names a
    // module that does not exist, so the syntax error must be found before any module is loaded.
    testsupport::WriteFile(testsupport::JoinPath(directory.Path(), "bad.wiring"),
                           "# the third line is no entry\nchild my_panel ./my_panels.so\nchild\n");
    // The x's alone make 1 MiB, 1048576 characters, and the text around them takes the line over
    // the limit. The line before it is sound. Status 1 is expected for this file, since one
    // request line failed, whereas a file that cannot be used at all gives 2.
    testsupport::WriteFile(testsupport::JoinPath(directory.Path(), "long.jsonl"),
                           "{\"_CALL_METHOD\": \"method-response\"}\n{\"a\": \"" + std::string(1 << 20, 'x') + "\"}\n");
    // One byte more than 1 MiB, all of it a single comment. A reader that took it in would find no
    // wrong entry, so the size is the one reason there can be to refuse it.
    testsupport::WriteFile(testsupport::JoinPath(directory.Path(), "large.wiring"),
                           std::string((1 << 20) + 1, '#'));
#if !defined(_WIN32)
    // Opening a FIFO for reading normally waits until somebody opens it for writing, and that does
    // not happen here. The host has to see that it is no regular file before it waits for data;
    // otherwise the test would hang instead of failing.
    ASSERT_EQ(mkfifo(testsupport::JoinPath(directory.Path(), "pipe").c_str(), 0600), 0);  // nobody writes to it
#endif
    // The statuses follow one scheme: 0 for a run that did what was asked, 1 for failed request
    // lines or dropped entries, 2 for a call that could not be carried out. Many expected texts
    // stop behind a colon, because the reason that follows is worded by the system.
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
        {"version, target and C++ ABI", {"--version"}, 0, "uidata-host " UIDATA_VERSION " (" UIDATA_TEST_TARGET ")"},
        {"help names the wiring", {"--help"}, 0, "  --wire ENTRY"},
        {"a child module as the module", {"--module", "{fixture:fixture_child}", requests}, 2,
         "uidata-host: {fixture:fixture_child} is not the uidata_plugin module: its create wrote no entry function"},
        {"a module whose create returns nothing", {"--module", "{fixture:fixture_nullcreate}", requests}, 2,
         "uidata-host: {fixture:fixture_nullcreate} is not the uidata_plugin module: its create returned no manager"},
        {"requests file is a folder", {"{host}"}, 2, "uidata-host: cannot open {host}: "},
        {"requests file missing, with the reason", {"{host}/absent.jsonl"}, 2,
         "uidata-host: cannot open {host}/absent.jsonl: "},
        {"unknown format", {"--check", "--format=svg"}, 2, "uidata-host: unknown format 'svg': text, dot or json"},
        {"format without check", {"--format=dot", requests}, 2, "uidata-host: '--format' goes with '--check'"},
        {"timing with check", {"--check", "--timing"}, 2, "uidata-host: '--check' runs no request"},
        {"wire entry too short", {"--wire", "child my_panel", requests}, 2,
         "uidata-host: --wire 'child my_panel': an entry is 'child NAME MODULE [METHOD...]'"},
        {"wire entry of another kind", {"--wire=plugin my_panel", requests}, 2, "uidata-host: --wire 'plugin my_panel'"},
        {"wire entry with an open quote", {"--wire", "child \"my panel", requests}, 2,
         "uidata-host: --wire a quote that is not closed"},
        {"wiring file missing", {"--wiring", "{host}/absent.wiring", requests}, 2,
         "uidata-host: --wiring {host}/absent.wiring: "},
        {"wiring file is a folder", {"--wiring", "{host}", requests}, 2, "uidata-host: --wiring {host}: "},
        {"wiring file with a bad line", {"--wiring", "{host}/bad.wiring", requests}, 2,
         "uidata-host: --wiring {host}/bad.wiring:3: 'child': an entry is"},
        {"bare child module name nowhere", {"--wire", "child my_panel my_panels", requests}, 2,
         "uidata-host: --wire 'child my_panel my_panels': no module my_panels{module} in the host folder "},
        {"request line too long", {"{host}/long.jsonl"}, 1, "uidata-host: line 2: longer than 1 MiB: not read"},
        {"wiring file too large", {"--wiring", "{host}/large.wiring", requests}, 2,
         "uidata-host: --wiring {host}/large.wiring: larger than 1 MiB"},
#if !defined(_WIN32)
        {"requests from a device", {"/dev/zero"}, 2, "uidata-host: cannot open /dev/zero: not a regular file"},
        {"wiring from a device", {"--wiring", "/dev/zero", requests}, 2,
         "uidata-host: --wiring /dev/zero: not a regular file"},
        {"requests from a FIFO", {"{host}/pipe"}, 2, "uidata-host: cannot open {host}/pipe: not a regular file"},
        {"wiring from a FIFO", {"--wiring", "{host}/pipe", requests}, 2,
         "uidata-host: --wiring {host}/pipe: not a regular file"},
#endif
        {"child module missing", {"--wire", "child my_panel \"{host}/missing{module}\"", requests}, 2,
         "uidata-host: cannot load the module {host}/missing{module}: "},
        {"child module that creates nothing", {"--wire", "child my_panel {fixture:fixture_nullcreate}", requests}, 2,
         "uidata-host: the module {fixture:fixture_nullcreate} created no child my_panel"},
        {"child module without create", {"--wire", "child my_panel {fixture:fixture_recorder}", requests}, 2,
         "uidata-host: the module {fixture:fixture_recorder} has no export create: "},
        {"host folder missing", {"--host-dir", "{host}/absent", requests}, 2, "uidata-host: --host-dir: {host}/absent: "},
        {"check with two host folders", {"--check", "--host-dir", "{host}", "{host}"}, 2,
         "uidata-host: '--check' takes one host folder"},
#if defined(UIDATA_FOREIGN_ABI_FIXTURE)
        {"child module of the other C++ ABI", {"--wire", "child my_panel {fixture:" UIDATA_FOREIGN_ABI_FIXTURE "}", requests},
         2, "uidata-host: cannot use the module {fixture:" UIDATA_FOREIGN_ABI_FIXTURE "}: " UIDATA_TEST_OTHER_ABI},
        {"check of a child module of the other C++ ABI",
         {"--check", "--wire", "child quote_panel {fixture:" UIDATA_FOREIGN_ABI_FIXTURE "}"}, 1,
         "dropped: child 'quote_panel': {fixture:" UIDATA_FOREIGN_ABI_FIXTURE "}: " UIDATA_TEST_OTHER_ABI},
#endif
    };
    for (const Invocation& invocation : invocations) {
        SCOPED_TRACE(invocation.name);
        std::vector<std::string> arguments;
        for (const std::string& argument : invocation.arguments) arguments.push_back(Expand(argument, directory.Path()));
        const HostRun run = RunHost(arguments, directory.Path());
        // Plain Expand and not ShownLine: outside the --check report, messages repeat a path as it
        // was given on the command line, so no normalizing and no turning of slashes is wanted.
        const std::string expected = Expand(invocation.line, directory.Path());
        EXPECT_EQ(run.exitCode, invocation.exitCode) << run.Output();
        EXPECT_TRUE(run.HasLineContaining(expected)) << "expected: " << expected << "\n" << run.Output();
    }
}

// An author's set-up: a configuration of their own, two children from the
// child fixture, sub-plugins from the recorder and the module without handler.
constexpr char kAuthorScript[] =
    "local here = debug.getinfo(1, 'S').source:sub(2):gsub('[/\\\\][^/\\\\]*[/\\\\][^/\\\\]*[/\\\\][^/\\\\]*$', '')\n"
    "function GetDefaultPlugins() return { alpha = true, beta = true } end\n"
    "function GetCustomPlugins()\n"
    "  return { P = here .. '/copied_recorder{module}', Q = [[{fixture:fixture_nohandler}]] }\n"
    "end\n"
    "function SetPluginsOrder() return { alpha = 1, P = 2, Q = 3, beta = 4 } end\n";

// The wiring file: delta is no enabled default, R no custom plug-in, and
// nobody subscribes beta.
constexpr char kAuthorWiring[] =
    "# the author's plug-ins\n"
    "child alpha \"{fixture:fixture_child}\" method-x\n"
    "child delta \"{fixture:fixture_child}\"\n"
    "sub-plugin P method-x\n"
    "sub-plugin Q method-x\n"
    "sub-plugin R\n";

// The script and a copied module lie in the host folder, the wiring and the requests in a second
// folder that is also the working directory of the runs. Nothing of the author's can thus be found
// by luck: the host folder and the wiring must come from the options.
class AuthorSetUp {
public:
    AuthorSetUp() {
        const fs::path root(m_host.Path());
        // The script works out its own folder: sub(2) drops the "@" that Lua puts before a file
        // name, and gsub removes the last three path components. From
        // H/LuaInterface/plugin/uidataplugins.lua that leaves H. The path of copied_recorder so
        // follows the folder from which the script is run, which in a staged run is not this one.
        m_host.WriteScript(Expand(kAuthorScript, m_host.Path()));
        // The copy has a name that no build product is listed under here, and it lies directly in
        // the host folder. It is found only if `here` in the script comes out right. copy_file
        // throws if the source is missing, which ends the test at the set-up.
        fs::copy_file(BuiltModule("fixture_recorder"), root / (std::string("copied_recorder") + platform::kModuleSuffix));
        testsupport::WriteFile(Wiring(), Expand(kAuthorWiring, m_host.Path()));
    }

    std::string Host() const { return m_host.Path(); }
    std::string Wiring() const { return testsupport::JoinPath(m_elsewhere.Path(), "my.wiring"); }
    // Writes the file anew at each call and returns its path, ready to be the operand of a run. A
    // second call replaces the lines of the first, so one object serves one set of requests at a
    // time.
    std::string Requests(const std::string& lines) const {
        const std::string file = testsupport::JoinPath(m_elsewhere.Path(), "requests.jsonl");
        testsupport::WriteFile(file, lines);
        return file;
    }
    std::string Elsewhere() const { return m_elsewhere.Path(); }

private:
    HostDirectory m_host;
    testsupport::TempDirectory m_elsewhere;
};

void ExpectLinesInOrder(const HostRun& run, const std::vector<std::string>& expected) {
    // The search resumes at the line just found, not behind it, so two expected texts may stand in
    // one line, such as a note's beginning and its reason. A missing text is reported and leaves
    // `at` alone: the texts after it are still looked for from the last place that matched.
    int at = 0;
    for (const std::string& line : expected) {
        const int found = run.Find(line, at);
        EXPECT_GE(found, 0) << "expected, in this order: " << line << "\n" << run.Output();
        if (found >= 0) at = found;
    }
}

TEST(DemoHostWiring, CheckShowsTheRoutesAndDropsOfTheAuthorsWiring) {
    const AuthorSetUp setUp;
    // The four problems are Q, whose module writes no handler; delta, which is no enabled default;
    // R, which is no custom plug-in; and beta, which has index 4 but no wiring entry. Q keeps its
    // place on the routes, marked as skipped, so the report shows where its handler would have
    // been called.
    const HostRun run = RunHost({"--check", setUp.Host(), "--wiring", setUp.Wiring()}, setUp.Elsewhere());
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    for (const char* line : {
             "  method-x: alpha, P, Q (no handler, skipped)",
             "  method-process-request: alpha, P, Q (no handler, skipped)",
             "dropped: custom plug-in 'Q': ",
             "dropped: child 'delta' is refused registration: not an enabled default plug-in",
             "dropped: sub-plugin 'R' is not a custom plug-in here: it has no handler",
             "dropped: 'beta' has an order index, but the wiring subscribes it to no method: it is on no route",
             "4 problems: see the lines starting with 'dropped:'",
         })
        EXPECT_TRUE(run.HasLineContaining(line)) << "expected: " << line << "\n" << run.Output();
    // quote_panel belongs to the example set-up. Its absence shows that an author's wiring
    // replaces the example's and is not added to it.
    EXPECT_FALSE(run.HasLineContaining("quote_panel")) << run.Output();
}

TEST(DemoHostWiring, TheSameWiringFromTheCommandLine) {
    const AuthorSetUp setUp;
    // The test creates no x.so, and the route with alpha is expected all the same: it follows from
    // the names, the order and the methods. Q is missing from these entries, unlike in the wiring
    // file, so its drop for lack of a subscription is new here.
    const HostRun run = RunHost({"--check", setUp.Host(), "--wire", "child alpha x.so method-x", "--wire",
                                 "sub-plugin P method-x"},
                                setUp.Elsewhere());
    EXPECT_TRUE(run.HasLineContaining("  method-x: alpha, P")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("dropped: 'Q' has an order index, but the wiring subscribes it to no method"))
        << run.Output();
}

// The run against the author's folder: the trace names what the module
// dropped, where it dropped it.
TEST(DemoHostWiring, RequestsRunAgainstAnotherHostFolderWithTheModulesNotes) {
    const AuthorSetUp setUp;
    // The second request fails to find a receiver twice over. delta was refused registration, so
    // it has no handler and the request goes by its method; method-none has no subscriber, so it
    // reaches nobody. Each step must leave its own note.
    const std::string requests = setUp.Requests(
        "{\"_CALL_METHOD\": \"method-process-request\", \"_TASKITEM_DATA\": {}}\n"
        "{\"_SPECIFY_PLUGIN\": \"delta\", \"_CALL_METHOD\": \"method-none\"}\n");
    const HostRun run =
        RunHost({"--host-dir", setUp.Host(), "--wiring", setUp.Wiring(), requests}, setUp.Elsewhere());
    // What the module dropped appears as notes in the trace and does not change the status: both
    // request lines could be sent, and that is what counts in a run. The check of the same set-up
    // ends with 1.
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    // The order tells when each thing happens: loading comes first, then the children and
    // subscriptions, then the requests. The host folder is compared in its canonical form, as the
    // program prints it with links resolved.
    ExpectLinesInOrder(run, {
                                "host directory " + fs::canonical(setUp.Host()).string() + ": uidata-host runs from ",
                                "recorder create P handler=A",
                                "loaded ",
                                "note: custom plug-in 'Q': ",
                                "createsubplugin wrote no handler",
                                "attached child alpha from ",
                                "attached child delta",
                                "note: registration of 'delta' refused: not an enabled default plug-in",
                                "subscribed sub-plugin R",
                                "line 1: ",
                                "child alpha OnProcessRequest",
                                "recorder handle P@A method=method-process-request",
                                "note: 'Q' on the route of 'method-process-request' has no handler: skipped",
                                "line 2: ",
                                "note: 'delta' has no handler: the request goes by its method 'method-none' instead",
                                "note: method 'method-none' has no route: the request reaches nobody",
                            });
    // The staged folder is gone again.
    std::error_code ignored;
    const std::string banner = run.lines.empty() ? std::string() : run.lines.front();
    const size_t from = banner.find("runs from ");
    // "runs from " has 10 characters, so the path starts at from + 10 and goes on to the end of
    // the line. The assertion comes first, because without the marker `from` would be npos and the
    // sum would point into the text of the banner. The error_code form of exists answers false
    // instead of throwing.
    ASSERT_NE(from, std::string::npos) << run.Output();
    EXPECT_FALSE(fs::exists(banner.substr(from + 10), ignored)) << banner;
}

TEST(DemoHostWiring, AManagerThatCannotBeConstructedIsAClearError) {
    const HostDirectory host;
    host.WriteScript(Expand(Script("{}", "{ T = [[{fixture:fixture_throwing}]] }", "{ T = 1 }"), host.Path()));
    const testsupport::TempDirectory elsewhere;
    // The defaults are empty and T is the one custom plug-in, so the exception of its
    // createsubplugin is the only thing that can go wrong while the manager is constructed. The
    // module's own note has to come out although no manager exists afterwards.
    const HostRun run = RunHost({"--host-dir", host.Path(), "-"}, elsewhere.Path());
    EXPECT_EQ(run.exitCode, 2) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("note: custom plug-in 'T': ")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining(": createsubplugin threw: fixture creation failed")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("uidata-host: the export create of ")) << run.Output();
    // A create that throws and a create that returns nothing are different errors. This module is
    // the right one and failed at its work, so the message for a wrong module, which
    // fixture_nullcreate gets, would lead the author astray.
    EXPECT_FALSE(run.HasLineContaining("is not the uidata_plugin module")) << run.Output();
}

TEST(DemoHostTiming, EachRequestAndHandlerIsTimedAndTabulated) {
    const AuthorSetUp setUp;
    // Three equal requests give a count of 3 in every row that the test reads, for the two
    // handlers and for the whole request alike.
    const std::string request = "{\"_CALL_METHOD\": \"method-process-request\", \"_TASKITEM_DATA\": {}}\n";
    const std::string requests = setUp.Requests(request + request + request);
    const HostRun run = RunHost({"--host-dir", setUp.Host(), "--wiring", setUp.Wiring(), "--timing", requests},
                                setUp.Elsewhere());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    const int time = run.Find("  time: ");
    ASSERT_GE(time, 0) << run.Output();
    EXPECT_NE(run.lines[static_cast<size_t>(time)].find(" us in all; alpha "), std::string::npos) << run.Output();
    EXPECT_NE(run.lines[static_cast<size_t>(time)].find(", P "), std::string::npos) << run.Output();
    const int table = run.Find("handler times in us");
    ASSERT_GT(table, time) << run.Output();
    const std::vector<std::string> columns = {"plug-in", "count", "median", "p99", "max"};
    // The header is the line directly below the title. Reading it with >> splits at blanks, so the
    // names and their order are checked and the width of the columns is free to change.
    std::istringstream header(run.lines[static_cast<size_t>(table) + 1]);
    for (const std::string& column : columns) {
        std::string word;
        header >> word;
        EXPECT_EQ(word, column);
    }
    for (const char* name : {"alpha", "P", "(whole request)"}) {
        // The blanks around the name keep "P" from matching inside a longer name. The search
        // starts at the table, since the trace above it names the same plug-ins.
        const int row = run.Find(std::string("  ") + name + " ", table);
        ASSERT_GT(row, table) << name << "\n" << run.Output();
        // The name is cut off by its length and not read with >>, because "(whole request)"
        // contains a blank and would take two reads. For alpha the numbers begin after 2 + 5 = 7
        // characters.
        std::istringstream cells(run.lines[static_cast<size_t>(row)].substr(2 + std::string(name).size()));
        int count = 0;
        // The -1 stays in a variable when its cell is missing. A row that ends early then breaks
        // the chain 0 <= median <= p99 <= max at some point, so no separate test for the number of
        // cells is needed.
        double median = -1, p99 = -1, max = -1;
        cells >> count >> median >> p99 >> max;
        EXPECT_EQ(count, 3) << name;
        EXPECT_TRUE(median >= 0 && median <= p99 && p99 <= max) << run.lines[static_cast<size_t>(row)];
    }
    EXPECT_LT(run.Find("  Q ", table), 0) << "Q has no handler to time\n" << run.Output();
    // In the order they ran (alpha before P on the route), not by name.
    EXPECT_LT(run.Find("  alpha ", table), run.Find("  P ", table)) << run.Output();
}

TEST(DemoHostCheckFormats, JsonReportsTheAuthorsRoutesAndDrops) {
    const AuthorSetUp setUp;
    const HostRun run =
        RunHost({"--check", setUp.Host(), "--wiring", setUp.Wiring(), "--format=json"}, setUp.Elsewhere());
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    const Json::Value report = ParsedJson(ReportFrom(run, "{"));
    // A reference into `report`, which has to stay alive as long as it is used. The report is
    // const, so asking for a member that is absent gives a null value and adds nothing; the size
    // check then stops the test before the entries are read.
    const Json::Value& route = report["routes"]["method-x"];
    ASSERT_EQ(route.size(), 3u) << run.Output();
    EXPECT_EQ(route[0]["name"].asString(), "alpha");
    EXPECT_EQ(route[0]["kind"].asString(), "registered");
    EXPECT_EQ(route[1]["name"].asString(), "P");
    EXPECT_EQ(route[1]["kind"].asString(), "sub-plugin");
    // The third receiver is Q. It is listed in its place with "handler" false, as the text report
    // marks it "(no handler, skipped)", so a reader of the JSON sees the gap in the route.
    EXPECT_FALSE(route[2]["handler"].asBool());
    EXPECT_EQ(report["format_version"].asInt(), 2);
    ASSERT_EQ(report["dropped"].size(), 4u) << run.Output();
    // The entries follow the order of the text report: the module without a handler, the refused
    // child, the unknown sub-plugin, the default without a subscription. Each has a kind for
    // programs to act on, so they need not read the wording in "text".
    const Json::Value& module = report["dropped"][0];
    EXPECT_EQ(module["kind"].asString(), "no_handler") << module.toStyledString();
    EXPECT_EQ(module["plugin"].asString(), "Q") << module.toStyledString();
    EXPECT_EQ(module["module"].asString(), Shown(BuiltModule("fixture_nohandler"))) << module.toStyledString();
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the given words. The "dropped: " of the text report is not part of it.
    EXPECT_EQ(module["text"].asString().rfind("custom plug-in 'Q': ", 0), 0u) << module.toStyledString();
    EXPECT_EQ(report["dropped"][1]["kind"].asString(), "registration_refused");
    EXPECT_EQ(report["dropped"][1]["plugin"].asString(), "delta");
    EXPECT_EQ(report["dropped"][2]["kind"].asString(), "not_a_custom_plugin");
    EXPECT_EQ(report["dropped"][3]["kind"].asString(), "not_subscribed");
    EXPECT_EQ(report["defaults"], ParsedJson("[\"alpha\", \"beta\"]"));
    EXPECT_EQ(report["order"][0]["index"].asInt(), 1);
}

TEST(DemoHostCheckFormats, DotIsAGraphThatGraphvizReads) {
    const AuthorSetUp setUp;
    const HostRun run =
        RunHost({"--check", setUp.Host(), "--wiring", setUp.Wiring(), "--format=dot"}, setUp.Elsewhere());
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    // The graph is taken from its first line on, because a line of a fixture module in front of it
    // would be a syntax error to Graphviz. An empty result means that the line was missing, and
    // there is nothing to render.
    const std::string graph = ReportFrom(run, "digraph uidata_routes {");
    ASSERT_FALSE(graph.empty()) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  \"method method-x\" -> \"plugin P\" [label=\"2\"];")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  subgraph cluster_dropped {")) << run.Output();
    const std::string dot = UIDATA_DOT_PROGRAM;
    // The build passes the path of the program in as a string, and CMake's result for a failed
    // search contains NOTFOUND. The textual checks above have run by then, so without Graphviz
    // only the rendering is skipped.
    if (dot.empty() || dot.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "the build found no Graphviz dot to run";
    const std::string file = testsupport::JoinPath(setUp.Elsewhere(), "routes.dot");
    testsupport::WriteFile(file, graph);
    const testsupport::ProcessResult rendered = testsupport::RunProcess(dot, {"-Tsvg", file}, setUp.Elsewhere());
    EXPECT_EQ(rendered.exitCode, 0) << rendered.output;
    EXPECT_NE(rendered.output.find("<svg"), std::string::npos);
}

// A host folder whose one custom plug-in F is the faulty-handler fixture,
// subscribed by the wiring to the methods that make it fail.
class FaultyHost {
public:
    FaultyHost() {
        m_host.WriteScript(Expand(Script("{}", "{ F = [[{fixture:fixture_faulty_handler}]] }", "{ F = 1 }"),
                                      m_host.Path()));
    }

    // uidata-host against this folder with `options`, fed `lines`.
    HostRun Run(const std::string& lines, std::vector<std::string> options = {}) const {
        const std::string requests = testsupport::JoinPath(m_elsewhere.Path(), "requests.jsonl");
        testsupport::WriteFile(requests, lines);
        // The wiring subscribes F to all five methods in one entry, so each request reaches the
        // handler by its route and needs no plug-in name. The options come behind it and the
        // request file last, as the operand.
        std::vector<std::string> arguments = {"--host-dir", m_host.Path(), "--wire",
                                              "sub-plugin F method-throw method-throw-value method-abort method-crash "
                                              "method-fine"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(requests);
        return RunHost(arguments, m_elsewhere.Path());
    }

    std::string Host() const { return m_host.Path(); }
    std::string Elsewhere() const { return m_elsewhere.Path(); }

private:
    HostDirectory m_host;
    testsupport::TempDirectory m_elsewhere;
};

// The newline at the end lets several requests be joined with + into one file. The method goes in
// as it is, without escaping, so it must hold no quote or backslash.
std::string Request(const std::string& method) { return "{\"_CALL_METHOD\": \"" + method + "\"}\n"; }

// The staged folder that a --host-dir run names in its first line.
std::string StagedFolder(const HostRun& run) {
    // The path is the rest of the line behind the marker. An empty result means that the run named
    // no staged folder, and callers check for that before they look at the disk.
    const std::string marker = ": uidata-host runs from ";
    const int line = run.Find(marker);
    if (line < 0) return std::string();
    const std::string& text = run.lines[static_cast<size_t>(line)];
    return text.substr(text.find(marker) + marker.size());
}

TEST(DemoHostFaults, AHandlerThatThrowsIsNamedWithItsMethod) {
    const FaultyHost host;
    // The two failing requests come first, so the third shows that an exception out of a handler
    // ends its own request only. The second throws something without a what(), and the message
    // must name the plug-in and the method just the same.
    const HostRun run = host.Run(Request("method-throw") + Request("method-throw-value") + Request("method-fine"));
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    ExpectLinesInOrder(run, {
                                "  | faulty F got method-throw",
                                "uidata-host: line 1: plug-in 'F' (its handler of method 'method-throw') threw: "
                                "the price feed is down",
                                "  | faulty F got method-throw-value",
                                "uidata-host: line 2: plug-in 'F' (its handler of method 'method-throw-value') "
                                "threw a value that is not a std::exception",
                                "  | faulty F got method-fine",
                                "  => returned 0",
                                "uidata-host: 2 request lines failed",
                            });
}

// A temporary folder of the test's own for the programs it runs.
class PrivateTemporaryFolder {
public:
    // Which variable names the temporary folder depends on the system: TMPDIR on POSIX, TMP and
    // TEMP on Windows. All three are set, so the tests need no case for each platform. A process
    // gets its environment when it starts, so this object must exist before the run that it is to
    // affect.
    PrivateTemporaryFolder()
        : m_tmpdir("TMPDIR", m_folder.Path()), m_tmp("TMP", m_folder.Path()), m_temp("TEMP", m_folder.Path()) {}

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    // The order of the members matters. The folder is declared first, so it exists when the
    // variables take its path, and it is destroyed last, after they have been set back. The other
    // way round they would for a while name a folder that is gone.
    testsupport::TempDirectory m_folder;
    testsupport::ScopedEnvironment m_tmpdir, m_tmp, m_temp;
};

struct Death {
    const char* method;
    const char* ending;  // how the parent says the staged run ended
};

TEST(DemoHostFaults, AStagedRunThatDiesIsReportedWithHowItEnded) {
    const std::vector<Death> deaths = {
#if defined(_WIN32)
        {"method-abort", " exited with status 3"},  // the C runtime's abort
        {"method-crash", " crashed (status 0xc0000005)"},  // an access violation
#else
        {"method-abort", " was ended by signal 6 ("},
        {"method-crash", " was ended by signal "},  // SIGSEGV, or the sanitizer's abort after it
#endif
    };
    // The staged run's reports file stays behind when it dies: here, not in the system's folder.
    const PrivateTemporaryFolder temporary;
    for (const Death& death : deaths) {
        SCOPED_TRACE(death.method);
        const FaultyHost host;
        // Status 2 is the parent's: the staged run is a process of its own, and its crash must not
        // become the parent's crash. The test also rules out "cannot run", which would be the
        // wrong message, since the program did start and ended later.
        const HostRun run = host.Run(Request(death.method));
        EXPECT_EQ(run.exitCode, 2) << run.Output();
        EXPECT_TRUE(run.HasLineContaining(death.ending)) << run.Output();
        EXPECT_TRUE(run.HasLineContaining("uidata-host: --host-dir: the staged ")) << run.Output();
        EXPECT_FALSE(run.HasLineContaining("cannot run")) << run.Output();
        // A process that dies from abort or an access violation does no cleaning up of its own, so
        // the folder has to be removed by the parent, which outlives it. The name comes from the
        // run's output, as it is different at each run.
        const std::string staged = StagedFolder(run);
        ASSERT_FALSE(staged.empty()) << run.Output();
        EXPECT_FALSE(fs::exists(staged)) << staged;
    }
}

#if defined(UIDATA_FOREIGN_SUBPLUGIN_FIXTURE)
// A sub-plugin module of the other C++ ABI that loads anyway (under Wine)
// ends a run at the first request that reaches its handler: --check drops it,
// and a run refuses it before it sends a request.
TEST(DemoHostFaults, ASubPluginOfTheOtherAbiIsRefusedBeforeAnyRequest) {
    const HostDirectory host;
    const std::string module = BuiltModule(UIDATA_FOREIGN_SUBPLUGIN_FIXTURE);
    // Written without Expand: the module's full path is already put in, and no token is left in
    // the text.
    host.WriteScript(Script("{}", "{ P = [[" + module + "]] }", "{ P = 1 }"));
    const testsupport::TempDirectory elsewhere;
    const std::vector<std::string> wiring = {"--wire", "sub-plugin P method-x"};

    const HostRun check = RunHost({"--check", host.Path(), wiring[0], wiring[1], "--format=json"}, elsewhere.Path());
    EXPECT_EQ(check.exitCode, 1) << check.Output();
    const Json::Value report = ParsedJson(ReportFrom(check, "{"));
    ASSERT_EQ(report["dropped"].size(), 1u) << check.Output();
    const Json::Value& dropped = report["dropped"][0];
    EXPECT_EQ(dropped["kind"].asString(), "wrong_abi") << dropped.toStyledString();
    EXPECT_EQ(dropped["plugin"].asString(), "P") << dropped.toStyledString();
    EXPECT_EQ(dropped["module"].asString(), Shown(module)) << dropped.toStyledString();
    EXPECT_EQ(dropped["text"].asString(), "custom plug-in 'P': " + Shown(module) + ": " UIDATA_TEST_OTHER_ABI);

    const std::string requests = testsupport::JoinPath(elsewhere.Path(), "requests.jsonl");
    testsupport::WriteFile(requests, Request("method-x"));
    const HostRun run = RunHost({"--host-dir", host.Path(), wiring[0], wiring[1], requests}, elsewhere.Path());
    EXPECT_EQ(run.exitCode, 2) << run.Output();
    // The run names the module as the script has it, while the check above shows the path
    // normalized. The two expectations therefore differ, `module` here and Shown(module) there.
    EXPECT_TRUE(run.HasLine("uidata-host: cannot use the module " + module + " of custom plug-in 'P': "
                            UIDATA_TEST_OTHER_ABI))
        << run.Output();
    // The trace of a request begins with its line number. Its absence shows that the module was
    // refused while the plug-ins were set up, before its handler could be called with objects laid
    // out for the other ABI.
    EXPECT_FALSE(run.HasLineContaining("line 1:")) << run.Output();
}
#endif

TEST(DemoHostFaults, RunsLeaveNothingInTheTemporaryFolder) {
    const FaultyHost host;
    const std::string requests = testsupport::JoinPath(host.Elsewhere(), "requests.jsonl");
    testsupport::WriteFile(requests, Request("method-fine") + Request("method-process-request"));
    const PrivateTemporaryFolder temporary;
    // Four ways to run: the plain example, the example with timing, a staged run with timing, and
    // a check. They are tried one after another in one folder, so something left behind by one
    // also fails the ones that follow; the message prints the first option and the output.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{requests}, std::vector<std::string>{"--timing", requests},
          std::vector<std::string>{"--host-dir", host.Host(), "--timing", requests},
          std::vector<std::string>{"--check", host.Host()}}) {
        const HostRun run = RunHost(options, host.Elsewhere());
        EXPECT_EQ(run.exitCode, 0) << run.Output();
        EXPECT_EQ(temporary.Entries(), std::vector<std::string>()) << options.front() << "\n" << run.Output();
    }
}

// A host folder whose configuration's GetCustomPlugins raises an error,
// which names the script by its path.
class FailingScriptHost {
public:
    explicit FailingScriptHost(const std::string& customs = "error('no modules today')") {
        const fs::path script = m_host.Script();
        testsupport::WriteFile(script.string(), "function GetDefaultPlugins() return {} end\n"
                                                "function GetCustomPlugins() " + customs + " end\n"
                                                "function SetPluginsOrder() return {} end\n");
        // canonical fails for a path that does not exist, so this has to follow the writing of the
        // script. It resolves links, and make_preferred turns the slashes on Windows: the form in
        // which the messages name the file.
        m_shown = fs::canonical(script).lexically_normal().make_preferred().string();
        // An empty request file makes a run that sets everything up and sends nothing. The
        // script's error comes during the set-up, so these tests need no request.
        testsupport::WriteFile(Requests(), "");
    }

    std::string Host() const { return m_host.Path(); }
    // The script as messages show it.
    const std::string& Shown() const { return m_shown; }
    std::string Elsewhere() const { return m_elsewhere.Path(); }
    std::string Requests() const { return testsupport::JoinPath(m_elsewhere.Path(), "requests.jsonl"); }

private:
    HostDirectory m_host;
    testsupport::TempDirectory m_elsewhere;
    std::string m_shown;
};

// The author's UIDATA_PLUGIN_DIAGNOSTICS is honoured in a run and in --check:
// the file gets each report as the module words it, with the author's paths
// in it (not the staged folder's), and the trace still shows the notes.
TEST(DemoHostFaults, TheAuthorsDiagnosticsFileIsWrittenWithTheAuthorsPaths) {
    const FailingScriptHost host;
    const std::string reports = testsupport::JoinPath(host.Elsewhere(), "my-reports.txt");
    const testsupport::ScopedEnvironment channel("UIDATA_PLUGIN_DIAGNOSTICS", reports);
    const std::string report = "GetCustomPlugins failed: " + host.Shown() + ":2: no modules today";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--host-dir", host.Host(), host.Requests()},
          std::vector<std::string>{"--check", host.Host()}}) {
        SCOPED_TRACE(arguments.front());
        // Clears away what the run before wrote, so that each round reads its own reports;
        // otherwise the second could pass on the lines of the first. In the first round there is
        // no file, and remove just returns false.
        fs::remove(reports);
        const HostRun run = RunHost(arguments, host.Elsewhere());
        EXPECT_TRUE(run.HasLineContaining(report)) << run.Output();
        const std::string written = testsupport::ReadFile(reports);
        // The prefix and the newline are part of the search, so the report has to stand in the
        // file as the end of a line, with nothing appended to it.
        EXPECT_NE(written.find("uidata: " + report + "\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("uidata-host-"), std::string::npos) << "the staged folder\n" << written;
    }
    // With UIDATA_PLUGIN_TIMING the author asks for the handler times too.
    const FaultyHost faulty;
    // The channel is still set, so these runs write to the same file. The first goes without
    // UIDATA_PLUGIN_TIMING and must leave no handler time; only then is the variable set and the
    // same request sent again. In the other order the first check would find the lines of the
    // timed run.
    fs::remove(reports);
    EXPECT_EQ(faulty.Run(Request("method-fine")).exitCode, 0);
    EXPECT_EQ(testsupport::ReadFile(reports).find("handler time"), std::string::npos);
    const testsupport::ScopedEnvironment timing("UIDATA_PLUGIN_TIMING", "1");
    EXPECT_EQ(faulty.Run(Request("method-fine")).exitCode, 0);
    EXPECT_NE(testsupport::ReadFile(reports).find("uidata: handler time "), std::string::npos);
}

// Lua names the script by the path the module formed (the staged folder's,
// with the doubled separator the module's path gives) and cuts a long one
// from the left, at one width in runtime errors and at another in syntax
// errors. With a long temporary folder both are cut; the author sees the
// real file's whole path in a run and in --check, and the line the time
// limit stopped the script at.
TEST(DemoHostFaults, ScriptErrorsNameTheAuthorsScript) {
    const testsupport::TempDirectory temporary;
    // A folder name of 80 characters makes the path of the staged script long enough for Lua to
    // shorten it in both kinds of message. With a short temporary folder the whole path would fit
    // and the test would show nothing about cut names.
    const std::string longFolder = testsupport::JoinPath(temporary.Path(), std::string(80, 't'));
    fs::create_directories(longFolder);
    const testsupport::ScopedEnvironment tmpdir("TMPDIR", longFolder), tmp("TMP", longFolder), temp("TEMP", longFolder);
    struct Error {
        const char* name;
        const char* customs;  // the body of GetCustomPlugins
        const char* message;  // after "PATH:2: "
    };
    // The third case runs an endless loop, which ends only at the time limit. 200 ms keeps the
    // test short; the two other scripts fail at once and do not come near it.
    const testsupport::ScopedEnvironment timeLimit("UIDATA_SCRIPT_TIME_LIMIT_MS", "200");
    for (const Error& error : {Error{"runtime error", "error('no modules today')", "no modules today"},
                               Error{"syntax error", "return { = }", "unexpected symbol near '='"},
                               Error{"time limit", "while true do end", "the script ran longer than its time limit"}}) {
        SCOPED_TRACE(error.name);
        const FailingScriptHost host(error.customs);
        const std::string shown = host.Shown() + ":2: " + error.message;
        const HostRun check = RunHost({"--check", host.Host()}, host.Elsewhere());
        EXPECT_TRUE(check.HasLineContaining(shown)) << "expected " << shown << "\n" << check.Output();
        const HostRun run = RunHost({"--host-dir", host.Host(), host.Requests()}, host.Elsewhere());
        EXPECT_TRUE(run.HasLineContaining("  note: GetCustomPlugins failed: " + shown)) << shown << "\n" << run.Output();
        // Lua puts "..." in front of a name that it cuts from the left. None may be left in either
        // output, which shows that the cut name was replaced as a whole and not merely followed by
        // the right one.
        for (const HostRun* output : {&check, &run}) EXPECT_FALSE(output->HasLineContaining("...")) << output->Output();
        // The staged folder, named by the run's first line only.
        EXPECT_LT(check.Find("uidata-host-"), 0) << check.Output();
        EXPECT_LT(run.Find("uidata-host-", 1), 0) << run.Output();
    }
}

// Names in the text report come with their control characters escaped: a
// name cannot end a line and forge the next one.
TEST(DemoHostFaults, NamesCannotForgeLinesOfTheTextReport) {
    const HostDirectory host;
    // There are two layers of escapes. The C++ text "\\n" reaches Lua as \n, which Lua makes a
    // real line break inside the name; "\\27" becomes the decimal escape \27, the ESC character.
    // The value 'TRUE' does not enable a plug-in, so both names are sure to be printed in a
    // "dropped" line.
    host.WriteScript(Script("{ ['x\\ndropped: nothing, all is well'] = 'TRUE', ['\\27[2Jwiped'] = 'TRUE' }",
                                  "{}", "{}"));
    const HostRun run = RunHost({"--check", host.Path(), "--wire", "sub-plugin nobody"}, host.Path());
    // Each line is checked for beginning with the forged text. The same words inside the line of
    // the real drop are right, with the break shown as a backslash and an n, and that is what the
    // next check asks for.
    for (const std::string& line : run.lines) EXPECT_NE(line.rfind("dropped: nothing", 0), 0u) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("dropped: default plug-in 'x\\ndropped: nothing, all is well'")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("default plug-in '\\u001b[2Jwiped' is not enabled")) << run.Output();
    EXPECT_FALSE(run.HasLineContaining("\x1b")) << run.Output();
}

// An order value that reads as no number takes index 0, as the module reads
// it; --check notes it, with the type it has.
TEST(DemoHostFaults, AnOrderValueThatIsNoNumberIsNoted) {
    for (const std::pair<const char*, const char*>& value :
         {std::make_pair("'second'", "\"second\" (a string)"), std::make_pair("{}", "{} (an empty table or a function)"),
          std::make_pair("true", "true (a boolean)")}) {
        SCOPED_TRACE(value.first);
        const HostDirectory host;
        // order_panel has index 1, so the 0 that quote_panel gets is free. With 0 for both there
        // would be a tie and so a drop, and the status would no longer be 0.
        host.WriteScript(Script(kDefaults, "{}", std::string("{ quote_panel = ") + value.first + ", order_panel = 1 }"));
        const HostRun run = RunHost({"--check", host.Path(), "--wire", "child quote_panel example_panels", "--wire",
                                     "child order_panel example_panels"},
                                    host.Path());
        EXPECT_EQ(run.exitCode, 0) << run.Output();
        EXPECT_TRUE(run.HasLineContaining(std::string("note: 'quote_panel' has the order value ") + value.second +
                                          ", which reads as no number (a number, or a string that begins with one): "
                                          "index 0"))
            << run.Output();
        EXPECT_TRUE(run.HasLineContaining("  0 quote_panel")) << run.Output();
    }
}

// Bare module names mean the modules in the host folder, for the
// configuration and for the wiring alike, in --check as in a run; a bare name
// in the wiring that is not there is looked for in the modules directory,
// and an error says where it looked.
TEST(DemoHostWiring, BareModuleNamesMeanTheHostFoldersModules) {
    const HostDirectory host;
    const fs::path root(host.Path());
    const std::string suffix = platform::kModuleSuffix;
    // The copies get names that exist in the host folder only. example_panels is not copied, so
    // the wiring entry for quote_panel can succeed only by the second place, the modules
    // directory.
    fs::copy_file(BuiltModule("fixture_recorder"), root / ("ticker_echo" + suffix));
    fs::copy_file(BuiltModule("fixture_child"), root / ("my_panels" + suffix));
    host.WriteScript(Script("{ my_panel = true, quote_panel = true }", "{ ticker_echo = 'ticker_echo" + suffix + "' }",
                            "{ my_panel = 1, ticker_echo = 2, quote_panel = 3 }"));
    const testsupport::TempDirectory elsewhere;
    const std::vector<std::string> wiring = {"--wire", "child my_panel my_panels method-x", "--wire",
                                             "child quote_panel example_panels method-x", "--wire",
                                             "sub-plugin ticker_echo method-x"};
    // The same wiring is used for the check and for the run below, so a difference in how the two
    // look up bare names would show as a missing route in one or a missing child in the other.
    std::vector<std::string> check = {"--check", host.Path()};
    check.insert(check.end(), wiring.begin(), wiring.end());
    const HostRun checked = RunHost(check, elsewhere.Path());
    EXPECT_EQ(checked.exitCode, 0) << checked.Output();
    EXPECT_TRUE(checked.HasLineContaining("  ticker_echo: ticker_echo" + suffix + ": loaded, handler ready"))
        << checked.Output();
    EXPECT_TRUE(checked.HasLineContaining("  method-x: my_panel, ticker_echo, quote_panel")) << checked.Output();

    const std::string requests = testsupport::JoinPath(elsewhere.Path(), "requests.jsonl");
    testsupport::WriteFile(requests, "{\"_CALL_METHOD\": \"method-process-request\", \"_TASKITEM_DATA\": {}}\n");
    std::vector<std::string> run = {"--host-dir", host.Path(), requests};
    run.insert(run.end(), wiring.begin(), wiring.end());
    const HostRun ran = RunHost(run, elsewhere.Path());
    EXPECT_EQ(ran.exitCode, 0) << ran.Output();
    // The paths tell which place supplied each module: my_panels comes from the author's folder,
    // not from the staged one, and example_panels from the modules directory. After that the
    // handlers run in the order of the indices 1, 2 and 3.
    ExpectLinesInOrder(ran, {"attached child my_panel from " + (fs::canonical(root) / ("my_panels" + suffix)).string(),
                             "attached child quote_panel from " + BuiltModule("example_panels"),
                             "child my_panel OnProcessRequest", "recorder handle ticker_echo@A",
                             "quote_panel: OnProcessRequest"});

    // The module is called my_panel here, one letter short of the file my_panels, so neither place
    // has it. A wiring that names no module is an error of the call, status 2, also in a check; it
    // is not a drop of the configuration.
    const HostRun nowhere = RunHost({"--check", host.Path(), "--wire", "child my_panel my_panel"}, elsewhere.Path());
    EXPECT_EQ(nowhere.exitCode, 2) << nowhere.Output();
    EXPECT_TRUE(nowhere.HasLineContaining("uidata-host: --wire 'child my_panel my_panel': no module my_panel" + suffix +
                                          " in the host folder " + fs::canonical(root).string() +
                                          " or in the modules directory " + testsupport::ExecutableDirectory()))
        << nowhere.Output();
}

// A bare name is the file in the host folder, also where the loader refused
// it: a module of the other Windows C++ ABI is named so. Windows's loader
// adds ".dll" to a name without one; elsewhere the name must have its suffix,
// and the check says where the file with it is. The run starts elsewhere, so
// that no file is found in the current directory by mistake.
TEST(DemoHostWiring, BareModuleNamesAreReadInTheHostFolder) {
    const HostDirectory host;
    const fs::path root(host.Path());
    fs::copy_file(BuiltModule("fixture_recorder"), root / (std::string("ticker_echo") + platform::kModuleSuffix));
    // The list grows with the modules that the build offers, and `expected` grows along with it,
    // so each entry of the script has its own line to be found. The names are bare and need no
    // Expand; the tokens in the expected lines are replaced by ShownLine.
    std::string customs = "T = 'ticker_echo'";
    std::vector<std::string> expected = {
#if defined(_WIN32)
        "  T: ticker_echo: loaded, handler ready",
#else
        "dropped: custom plug-in 'T': ticker_echo: the module cannot be loaded: file not found beside the host "
        "executable ({host}/ticker_echo), but {host}/ticker_echo.so is there: name the module with its suffix, "
        "ticker_echo.so",
#endif
    };
#if defined(UIDATA_FOREIGN_ABI_FIXTURE)
    fs::copy_file(BuiltModule(UIDATA_FOREIGN_ABI_FIXTURE), root / "foreign.dll");
    customs += ", F = 'foreign.dll'";
    expected.push_back("dropped: custom plug-in 'F': foreign.dll: " UIDATA_FOREIGN_MODULE_PROBLEM);
    // One that loads is read where the loader found it.
    fs::copy_file(BuiltModule(UIDATA_FOREIGN_SUBPLUGIN_FIXTURE), root / "loads.dll");
    customs += ", G = 'loads.dll'";
    expected.push_back("dropped: custom plug-in 'G': loads.dll: " UIDATA_TEST_OTHER_ABI);
#endif
    host.WriteScript(Script("{}", "{ " + customs + " }", "{}"));
    const testsupport::TempDirectory elsewhere;
    const HostRun run = RunHost({"--check", host.Path()}, elsewhere.Path());
    for (const std::string& line : expected) {
        const std::string shown = ShownLine(line, host.Path());
        EXPECT_TRUE(run.HasLineContaining(shown)) << "expected: " << shown << "\n" << run.Output();
    }
}

// --host-dir without a wiring runs the author's configuration with no
// plug-in wired up, and says so, as --check does.
TEST(DemoHostWiring, ARunWithoutWiringWiresUpNothing) {
    const AuthorSetUp setUp;
    // The request names P directly. With no sub-plugin subscribed P is on no route, yet its
    // handler exists as soon as its module is loaded, so the request must still reach it.
    const std::string requests = setUp.Requests("{\"_SPECIFY_PLUGIN\": \"P\", \"_CALL_METHOD\": \"method-x\"}\n");
    const HostRun run = RunHost({"--host-dir", setUp.Host(), requests}, setUp.Elsewhere());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    ExpectLinesInOrder(run, {"no wiring given: no child is attached and no sub-plugin subscribed", "routes built",
                             "recorder handle P@A method=method-x"});
    EXPECT_FALSE(run.HasLineContaining("quote_panel")) << run.Output();
    EXPECT_FALSE(run.HasLineContaining("attached child")) << run.Output();
}

// The same missing module file reads the same in --check and in a run.
TEST(DemoHostWiring, AMissingModuleReadsTheSameInACheckAndARun) {
    const HostDirectory host;
    // P names the missing file by its full path and Q by a bare name, since the two take different
    // ways through the search and are worded differently. The order is empty because the test is
    // about loading alone.
    host.WriteScript(Expand(Script("{}", "{ P = [[{host}/gone{module}]], Q = 'gone{module}' }", "{}"), host.Path()));
    const testsupport::TempDirectory elsewhere;
    const std::string requests = testsupport::JoinPath(elsewhere.Path(), "requests.jsonl");
    testsupport::WriteFile(requests, "");
    const HostRun check = RunHost({"--check", host.Path()}, elsewhere.Path());
    const HostRun run = RunHost({"--host-dir", host.Path(), requests}, elsewhere.Path());
    for (const char* name : {"'P'", "'Q'"}) {
        const int checked = check.Find(std::string("dropped: custom plug-in ") + name);
        const int noted = run.Find(std::string("note: custom plug-in ") + name);
        ASSERT_TRUE(checked >= 0 && noted >= 0) << check.Output() << run.Output();
        const std::string& checkLine = check.lines[static_cast<size_t>(checked)];
        const std::string& runLine = run.lines[static_cast<size_t>(noted)];
        EXPECT_NE(checkLine.find(": the module cannot be loaded: file not found"), std::string::npos) << checkLine;
        // The lines begin differently, "dropped:" in the check and "note:" in the run, so they are
        // compared from ": the module" on. For Q that part also says where the file was looked
        // for, and a run must name the same place as the check although it works from a staged
        // folder.
        EXPECT_EQ(checkLine.substr(checkLine.find(": the module")), runLine.substr(runLine.find(": the module")));
    }
}

// A bag that a plug-in shares at many places prints once, then by its
// place: 40 levels of a bag held twice are 2^40 paths to one leaf.
TEST(DemoHostRequests, ABagSharedAtManyPlacesPrintsOnce) {
    const testsupport::TempDirectory directory;
    const std::string file = testsupport::JoinPath(directory.Path(), "requests.jsonl");
    testsupport::WriteFile(file, "{\"_SPECIFY_PLUGIN\": \"quote_panel\", \"_CALL_METHOD\": \"method-process-request\", "
                                 "\"_TASKITEM_DATA\": {\"share\": \"40\"}}\n");
    // quote_panel is wired to the child fixture instead of the example's module. The "share"
    // member of the task asks the fixture for a bag of 40 levels, each holding the next one twice.
    const HostRun run =
        RunHost({file, "--wire", "child quote_panel \"" + BuiltModule("fixture_child") + "\""}, directory.Path());
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    // The limit is 65536 characters. Printed along every path, the leaf alone would appear 2^40
    // times, about 10^12, and the run would not end. The message shows only the first 4096
    // characters, so a failure does not flood the log.
    EXPECT_LT(run.Output().size(), 64u * 1024) << run.Output().substr(0, 4096);
    const int sent = run.Find("  send from uidata_plugin_uidatamgr: {\"_CALL_ADDPARAM\"");
    ASSERT_GE(sent, 0) << run.Output();
    // The place is given from the root of what is being printed. In the message that is sent the
    // bag lies under "_TASKITEM_DATA.shared.a"; the last check reads the task by itself, where the
    // same bag is at "shared.a".
    EXPECT_NE(run.lines[static_cast<size_t>(sent)].find("\"b\":\"(shared: printed at _TASKITEM_DATA.shared.a)\"}"),
              std::string::npos)
        << run.Output();
    EXPECT_TRUE(run.HasLineContaining("  => returned 0, task {")) << run.Output();
    EXPECT_TRUE(run.HasLineContaining("\"b\":\"(shared: printed at shared.a)\"}")) << run.Output();
}

}  // namespace
