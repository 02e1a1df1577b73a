#ifndef UIDATA_TOOLS_UIDATA_HOST_CHECKRESULT_H
#define UIDATA_TOOLS_UIDATA_HOST_CHECKRESULT_H

// What --check found, and its three ways of showing it.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace demo {

// One thing --check found: dropped, or a note.
struct Finding {
    std::string kind;    // the diagnostic event's name ("module_not_loaded"), or uidata-host's own
    std::string plugin;  // empty when it concerns no one plug-in
    std::string module;  // the module's path, where there is one
    std::string text;    // the sentence shown
};

struct CheckResult {
    struct CustomPlugin {
        std::string name;
        std::string module;   // as shown
        std::string problem;  // empty: loaded, handler ready
        std::string kind;     // of the problem
    };
    struct RouteEntry {
        std::string name;
        bool custom;   // a sub-plugin; otherwise a registered plug-in
        bool handler;  // false: the module skips it
    };

    std::string script;
    bool noWiring = false;  // routes of no plug-in at all
    std::vector<Finding> scriptDrops;
    std::vector<std::string> defaults;  // enabled
    std::vector<std::string> disabled;  // listed with false
    std::vector<Finding> defaultDrops;
    std::vector<CustomPlugin> customs;
    std::vector<std::pair<int, std::string>> order;
    std::vector<Finding> orderDrops;
    std::vector<Finding> orderNotes;
    std::map<std::string, std::vector<RouteEntry>> routes;
    std::vector<Finding> wiringNotes;
    std::vector<Finding> wiringDrops;

    // Every dropped line, in the order of the sections.
    std::vector<Finding> Drops() const;
    // Every note.
    std::vector<Finding> Notes() const;
};

void PrintText(const CheckResult& result);
void PrintDot(const CheckResult& result);
void PrintJson(const CheckResult& result);

}  // namespace demo

#endif
