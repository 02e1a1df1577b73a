// uidata-host: a demo host application for the uidata_plugin module. It loads
// the module by path, wires up example plug-ins and feeds it requests, printing
// how each one travels; --check explains a configuration instead.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "examples/host/ConfigCheck.h"
#include "examples/host/HostWiring.h"
#include "examples/host/RequestRun.h"
#include "script/ScriptBridge.h"

namespace {

constexpr char kUsage[] =
    "Usage: uidata-host [--module FILE] [REQUESTS]\n"
    "       uidata-host --check [HOST_DIR]\n"
    "\n"
    "Loads the uidata_plugin module (default: the one next to uidata-host), attaches\n"
    "the example plug-ins and hands it the requests in REQUESTS (default: standard\n"
    "input), one JSON object a line, e.g.\n"
    "  {\"_CALL_METHOD\": \"method-process-request\", \"_TASKITEM_DATA\": {\"symbol\": \"600000\"}}\n"
    "Members are strings, booleans or objects (nested bags). Blank lines are skipped;\n"
    "lines starting with '#' are printed as they are. The trace shows who receives\n"
    "each request, in what order, what the plug-ins do and what reaches the send\n"
    "function.\n"
    "\n"
    "  --module FILE     load this module instead\n"
    "  --check [HOST_DIR]\n"
    "                    explain the configuration that a host application in HOST_DIR\n"
    "                    reads (default: the directory of uidata-host): the plug-ins\n"
    "                    admitted, the custom modules, the order, the routes, and every\n"
    "                    line of it that the module drops\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: 0 fine; 1 a bad request line, or --check found something dropped;\n"
    "2 a usage error, or a module, file or directory that cannot be used.\n";

struct Options {
    bool help = false;
    bool check = false;
    std::string module;
    std::vector<std::string> operands;
};

// Gives the same exit status as a module or file that cannot be used, so a script can tell the two
// apart only by the message.
int UsageError(const std::string& text) {
    std::cerr << "uidata-host: " << text << "\nTry 'uidata-host --help' for more information.\n";
    return demo::kExitCannotRun;
}

// Fills `options` from the command line; returns a usage error's text, or empty.
std::string Parse(int argc, char** argv, Options& options) {
    bool moduleGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (argument == "--module" || argument.rfind("--module=", 0) == 0) {
            if (argument == "--module" && i + 1 == argc) return "option '--module' needs a FILE";
            options.module = argument == "--module" ? argv[++i] : argument.substr(9);
            moduleGiven = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option '" + argument + "'";
        } else {
            options.operands.push_back(argument);
        }
    }
    if (options.operands.size() > 1) return "too many operands: '" + options.operands[1] + "'";
    if (options.check && moduleGiven) return "'--check' reads no module: drop '--module'";
    return std::string();
}

int RunRequestsFrom(const std::string& modulePath, const std::string& source) {
    if (source.empty() || source == "-") return demo::RunRequests(modulePath, std::cin);
    std::ifstream file(source);
    if (!file) {
        std::cerr << "uidata-host: cannot open " << source << "\n";
        return demo::kExitCannotRun;
    }
    return demo::RunRequests(modulePath, file);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const std::string error = Parse(argc, argv, options);
    if (!error.empty()) return UsageError(error);
    if (options.help) {
        std::cout << kUsage;
        return demo::kExitOk;
    }
    const std::string operand = options.operands.empty() ? std::string() : options.operands.front();
    if (options.check) return demo::CheckConfiguration(operand.empty() ? GetHostDirectory() : operand);
    const std::string module = options.module.empty() ? demo::ModuleNextToHost("uidata_plugin") : options.module;
    return RunRequestsFrom(module, operand);
}
