// uidata-host: a demo host application for the uidata_plugin module, and a
// bench for one's own plug-ins. It loads the module by path, wires up
// plug-ins (the author's, or the examples) and feeds it requests, printing
// how each one travels; --check explains a configuration instead.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/uidata-host/ConfigCheck.h"
#include "tools/uidata-host/HostWiring.h"
#include "tools/uidata-host/RequestRun.h"
#include "tools/uidata-host/Stage.h"
#include "platform/ModuleAbi.h"
#include "script/ScriptBridge.h"

namespace {

// Parse and the option tables below spell the option names themselves, so an option added there
// has to be described here as well.
constexpr char kUsage[] =
    "Usage: uidata-host [--module FILE] [REQUESTS] [OPTION...]\n"
    "       uidata-host --check [HOST_DIR] [--format=FORMAT] [OPTION...]\n"
    "\n"
    "Loads the uidata_plugin module (default: the one in the modules directory),\n"
    "wires up plug-ins (--wire, --wiring; without them the example ones in\n"
    "uidata-host's own folder, none in another host folder), and hands it the\n"
    "requests in REQUESTS (a regular file; default: standard input), one JSON\n"
    "object a line of at most 1 MiB, e.g.\n"
    "  {\"_CALL_METHOD\": \"method-process-request\", \"_TASKITEM_DATA\": {\"symbol\": \"600000\"}}\n"
    "Members are strings, booleans or objects (nested bags). Blank lines are skipped;\n"
    "lines starting with '#' are printed as they are. The trace shows who receives\n"
    "each request, in what order, what the plug-ins do and what reaches the send\n"
    "function (a bag shared at several places printed once, then named by its\n"
    "place); lines starting with 'note:' are what the module would otherwise drop\n"
    "silently (its diagnostic channel, which uidata-host points at a file of its own,\n"
    "copying each report, with your paths, where UIDATA_PLUGIN_DIAGNOSTICS sends it;\n"
    "it turns on UIDATA_PLUGIN_TIMING, to name a handler that throws); lines\n"
    "starting with '|' are what plug-ins print.\n"
    "\n"
    "  --module FILE       load this module instead\n"
    "  --wire ENTRY        wire up one plug-in (repeatable), ENTRY being one of\n"
    "                        child NAME MODULE [METHOD...]\n"
    "                        sub-plugin NAME [METHOD...]\n"
    "                      a child is created by the export create of MODULE with\n"
    "                      its NAME and attached to the manager; a sub-plugin (a\n"
    "                      custom plug-in of the configuration) is subscribed; both\n"
    "                      to their METHODs and the four standard methods. MODULE is\n"
    "                      a path, or a bare name (no dot, no separator) of a module\n"
    "                      in the host folder, as in the configuration, else in the\n"
    "                      modules directory. A word in \"...\" may hold blanks.\n"
    "  --wiring FILE       wire up the entries of FILE (a regular file of at most\n"
    "                      1 MiB), one a line ('#' comments); module paths there are\n"
    "                      relative to the file's folder\n"
    "  --timing            print the time of each request and of each handler in it,\n"
    "                      and at the end a table per plug-in: count, median, 99th\n"
    "                      percentile, maximum (handlers timed by the module itself)\n"
    "  --host-dir DIR      run against the host folder DIR: the module reads the\n"
    "                      configuration and finds bare module names next to the\n"
    "                      running program, so uidata-host runs again from a private\n"
    "                      folder in the temporary directory that holds a copy of\n"
    "                      uidata-host and a link to each entry of DIR (a copy where\n"
    "                      links are refused), finding its libraries and the modules\n"
    "                      directory where this uidata-host finds them; the folder is\n"
    "                      removed afterwards, also after an interrupt (Ctrl-C, a\n"
    "                      closed pipe). With --check: HOST_DIR\n"
    "  --modules-dir DIR   where the example modules, the default module and bare\n"
    "                      module names not in the host folder are found (default:\n"
    "                      uidata-host's directory)\n"
    "  --check [HOST_DIR]  explain the configuration that a host application in\n"
    "                      HOST_DIR reads (default: the directory of uidata-host),\n"
    "                      from a folder staged as for --host-dir, so that it sees\n"
    "                      what a run sees, with the wiring: the plug-ins admitted,\n"
    "                      the custom modules, the order, the routes, and every line\n"
    "                      of it that the module drops, from the module's own\n"
    "                      diagnostic reports; another HOST_DIR without --wire or\n"
    "                      --wiring has no routes checked, and says so\n"
    "  --format=FORMAT     with --check: text (default), dot (a Graphviz graph of the\n"
    "                      routes, dropped entries apart) or json (for scripts)\n"
    "  --version           print the version, the target and its C++ ABI\n"
    "  -h, --help          show this help\n"
    "\n"
    "A wiring file, e.g.:\n"
    "  # my plug-ins\n"
    "  child my_panel build/my_panels.so method-my-own\n"
    "  sub-plugin my_audit method-order\n"
    "\n"
    "Exit status: 2 when uidata-host cannot do what it is asked (a usage error, or a\n"
    "module, file or folder that cannot be used); else 1 when its output reports a\n"
    "failure: a request line that failed (bad, or a plug-in threw), a line of --check\n"
    "starting with 'dropped:' (in JSON, an entry of \"dropped\"); else 0. Notes\n"
    "('note:' lines, JSON's \"notes\") never change it.\n";

// What Parse reads from the command line. An empty string stands for an option that was not given,
// so "--format=" acts like no --format at all. `staged` is built alongside the other fields, as
// the words to hand on if the program has to run again from a staged folder.
struct Options {
    bool help = false;
    bool version = false;
    bool check = false;
    bool timing = false;
    std::string format;
    std::string module;
    std::string hostDirectory;
    std::string modulesDirectory;
    std::vector<std::string> wireEntries;
    std::vector<std::string> wiringFiles;
    std::vector<std::string> operands;
    std::vector<std::string> staged;  // the command line for a staged run: without the host folder
    size_t stagedOperand = 0;         // where the operand is in it
};

// Returns the status for the caller to pass on, so that a usage error can be reported and returned
// in one statement.
int UsageError(const std::string& text) {
    std::cerr << "uidata-host: " << text << "\nTry 'uidata-host --help' for more information.\n";
    return demo::kExitCannotRun;
}

// The options with a value ("--name VALUE" or "--name=VALUE"): the last one given counts.
const std::vector<std::pair<const char*, std::string Options::*>>& SingleValueOptions() {
    // Pointers to members let TakeOption store a value without a branch for each option: a new
    // option of this kind needs a field in Options and a row here. The table is static because a
    // reference to it is returned.
    static const std::vector<std::pair<const char*, std::string Options::*>> options = {
        {"--module", &Options::module},
        {"--host-dir", &Options::hostDirectory},
        {"--modules-dir", &Options::modulesDirectory},
        {"--format", &Options::format},
    };
    return options;
}

// The options with a value that may be given again, each adding one.
const std::vector<std::pair<const char*, std::vector<std::string> Options::*>>& ListOptions() {
    static const std::vector<std::pair<const char*, std::vector<std::string> Options::*>> options = {
        {"--wire", &Options::wireEntries},
        {"--wiring", &Options::wiringFiles},
    };
    return options;
}

// Reads the value of option `name` at argv[i] into `value`; false when
// argv[i] is not that option. A missing value is a usage error in `error`.
bool TakeValue(const std::string& name, int argc, char** argv, int& i, std::string& value, std::string& error) {
    // Returning true means that the option was recognized, not that its value is good: a caller
    // has to look at `error` too.
    const std::string argument = argv[i];
    // Comparing the name together with its "=" keeps a longer option that starts alike from
    // matching: "--wire=child a b" is taken for "--wire", "--wire-x=1" is not.
    if (argument.compare(0, name.size() + 1, name + "=") == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    if (argument != name) return false;
    // The option was the last word. Returning false here would make Parse report it as unknown
    // instead of as lacking its value.
    if (i + 1 == argc) {
        error = "option '" + name + "' needs a value";
        return true;
    }
    // Moves the caller's index onto the value, so that the loop in Parse does not read it again as
    // an operand or option. The next word is taken whatever it looks like: "--module --timing"
    // names a module "--timing".
    value = argv[++i];
    return true;
}

// Tries the two tables in turn and leaves `i` on the last word it used. After a missing value it
// still stores an empty string and returns true; Parse then stops on `error` before the options
// are used.
bool TakeOption(int argc, char** argv, int& i, Options& options, std::string& error) {
    std::string value;
    for (const auto& option : SingleValueOptions())
        if (TakeValue(option.first, argc, argv, i, value, error)) {
            // Assignment overwrites an earlier value, which is what makes the last one count.
            // RunStaged relies on this when it puts its own --modules-dir in front of the author's
            // arguments.
            options.*option.second = value;
            return true;
        }
    for (const auto& option : ListOptions())
        if (TakeValue(option.first, argc, argv, i, value, error)) {
            (options.*option.second).push_back(value);
            return true;
        }
    return false;
}

// Fills `options` from the command line; returns a usage error's text, or empty.
std::string Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // TakeOption may advance `i` by one, so the start is kept for copying both words into
        // `staged` below.
        const int first = i;
        std::string error;
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (argument == "--timing") {
            options.timing = true;
        } else if (TakeOption(argc, argv, i, options, error)) {
            // A --host-dir is stored but skips the copy into `staged` at the end of the loop.
            // Handed on, it would make the staged program stage the folder once more.
            if (!error.empty()) return argument == "--module" ? "option '--module' needs a FILE" : error;
            if (argument.rfind("--host-dir", 0) == 0) continue;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not get here, being one character long: it is an operand and stands
            // for standard input.
            return "unknown option '" + argument + "'";
        } else {
            options.operands.push_back(argument);
            // Taken before the word is appended, so the size is the index it is about to get. For
            // "--check --format=json DIR" that is 2, and erasing entry 2 later leaves the two
            // options.
            options.stagedOperand = options.staged.size();
        }
        // Copies the words this round used: one for a flag, an operand or "--name=value", two for
        // "--name value". The operand is erased after the loop and not skipped here, because
        // --check may follow it.
        options.staged.insert(options.staged.end(), argv + first, argv + i + 1);
    }
    // The operand of --check is the host folder, which a staged run stands in for.
    if (options.check && !options.operands.empty())
        options.staged.erase(options.staged.begin() + static_cast<std::ptrdiff_t>(options.stagedOperand));
    // These checks wait until the whole command line is read, so the order of the options does not
    // matter. With several operands the erase above removed just the last one, which has no
    // effect, since the run ends here.
    if (options.operands.size() > 1) return "too many operands: '" + options.operands[1] + "'";
    if (options.check && !options.module.empty()) return "'--check' reads no module: drop '--module'";
    if (options.check && options.timing) return "'--check' runs no request: drop '--timing'";
    if (!options.format.empty() && !options.check) return "'--format' goes with '--check'";
    // An empty format passes and means text. Format relies on this check, as it turns any name it
    // does not know into text.
    if (!options.format.empty() && options.format != "text" && options.format != "dot" && options.format != "json")
        return "unknown format '" + options.format + "': text, dot or json";
    // Having ruled out both at once, OtherHostDirectory can take whichever is set.
    if (options.check && !options.hostDirectory.empty() && !options.operands.empty())
        return "'--check' takes one host folder: HOST_DIR or '--host-dir'";
    return std::string();
}

// The wiring the options name, else the example wiring, which goes with the
// example configuration in uidata-host's own folder only: for another host
// folder, none. False after reporting a bad entry or file.
bool GatherWiring(const Options& options, demo::Wiring& wiring) {
    std::string whyNot;
    // Entries from files come before those of --wire, wherever the options stood on the command
    // line. The first bad file or entry ends the gathering, and main then gives up without using
    // the partly filled wiring.
    for (const std::string& file : options.wiringFiles)
        if (!demo::ReadWiringFile(file, wiring, whyNot)) {
            std::cerr << "uidata-host: --wiring " << whyNot << "\n";
            return false;
        }
    for (const std::string& entry : options.wireEntries) {
        demo::WiredPlugin plugin;
        if (!demo::ParseWiringEntry(entry, std::string(), plugin, whyNot)) {
            std::cerr << "uidata-host: --wire " << whyNot << "\n";
            return false;
        }
        wiring.plugins.push_back(plugin);
        // Marks the wiring as the author's, so that the examples below do not replace it.
        wiring.own = true;
    }
    if (wiring.own) return true;
    // A staged run stands in for a folder other than uidata-host's own, where the example wiring
    // does not belong. `none` records that the wiring is missing on purpose, and Check looks at
    // it.
    if (demo::Staged())
        wiring.none = true;
    else
        wiring = demo::ExampleWiring();
    return true;
}

// "text" and the empty default both end at the last line.
demo::CheckFormat Format(const std::string& name) {
    if (name == "dot") return demo::CheckFormat::kDot;
    if (name == "json") return demo::CheckFormat::kJson;
    return demo::CheckFormat::kText;
}

// True when `directory` is uidata-host's own, which needs no staged run.
bool IsOwnDirectory(const std::string& directory) {
    // The comparison is by file, not by spelling, so "." or a link to the folder counts as the
    // same. For a folder that does not exist it fails and yields false; the name then goes on to
    // RunStaged, which reports the error.
    std::error_code error;
    return std::filesystem::equivalent(directory, GetHostDirectory(), error);
}

// The host folder that the options name, when it is not uidata-host's own.
std::string OtherHostDirectory(const Options& options) {
    // The operand counts as a folder with --check alone; in a run it is the requests file. In a
    // staged run both sources are empty, since Parse left them out of `staged`, and so the program
    // does not stage itself again.
    const std::string named =
        !options.hostDirectory.empty() ? options.hostDirectory
        : options.check && !options.operands.empty() ? options.operands.front() : std::string();
    return named.empty() || IsOwnDirectory(named) ? std::string() : named;
}

int Check(const Options& options, const demo::Wiring& wiring) {
    demo::CheckOptions check;
    check.format = Format(options.format);
    // Happens for another host folder without --wire or --wiring. The text and JSON formats go
    // ahead without a wiring, while a graph of its routes would have nothing to draw.
    if (wiring.none && check.format == demo::CheckFormat::kDot)
        return UsageError("'--format=dot' draws the routes of a wiring: give the plug-ins with '--wire' or '--wiring'");
    check.wiring = wiring;
    return demo::CheckConfiguration(check);
}

// An operand left out and "-" both read standard input. A file stays open in this function until
// RunRequests has returned.
int RunRequestsFrom(demo::RunOptions& run, const std::string& source) {
    if (source.empty() || source == "-") return demo::RunRequests(run, std::cin);
    std::ifstream file;
    std::string whyNot;
    if (!demo::OpenTextFile(source, file, whyNot)) {
        std::cerr << "uidata-host: cannot open " << source << ": " << whyNot << "\n";
        return demo::kExitCannotRun;
    }
    return demo::RunRequests(run, file);
}

}  // namespace

// Settles the command line first, then whether to run again from a staged folder, and gathers the
// wiring last, in the process that will use it. For another host folder this process just passes
// on the exit status of the staged one.
int main(int argc, char** argv) {
    Options options;
    const std::string error = Parse(argc, argv, options);
    // Comes before --help and --version, so a bad command line is an error even when it asks for
    // one of them.
    if (!error.empty()) return UsageError(error);
    if (options.help) {
        std::cout << kUsage;
        return demo::kExitOk;
    }
    if (options.version) {
        std::cout << "uidata-host " << UIDATA_VERSION << " (" << platform::BuildTarget() << ", "
                  << platform::AbiName(platform::BuildAbi()) << ")\n";
        return demo::kExitOk;
    }
    // Has to precede both uses of the directory: RunStaged passes it on to the staged program, and
    // the default module is looked up in it below.
    if (!options.modulesDirectory.empty()) demo::SetModulesDirectory(options.modulesDirectory);
    // The module reads the configuration and finds bare module names beside the
    // running program: for another host folder, a run and a check alike run
    // again from a folder that stands in for it.
    const std::string other = OtherHostDirectory(options);
    // The wiring options travel along in `staged`, so a bad entry is reported by the staged
    // program. The last argument is false for --check, which leaves the line on where the program
    // runs from out of its report.
    if (!other.empty())
        return demo::RunInHostDirectory(other, options.staged, options.check ? "--check" : "--host-dir", !options.check);
    demo::Wiring wiring;
    if (!GatherWiring(options, wiring)) return demo::kExitCannotRun;
    if (options.check) return Check(options, wiring);
    demo::RunOptions run;
    // A --module path is used as given; the modules directory matters for the default module
    // alone.
    run.modulePath = options.module.empty() ? demo::ModuleInModulesDirectory("uidata_plugin") : options.module;
    run.wiring = wiring;
    run.timing = options.timing;
    // The empty string selects standard input in RunRequestsFrom. Parse has made sure that there
    // is at most one operand.
    return RunRequestsFrom(run, options.operands.empty() ? std::string() : options.operands.front());
}
