#ifndef UIDATA_EXAMPLES_HOST_CHECKRESULT_H
#define UIDATA_EXAMPLES_HOST_CHECKRESULT_H

// What --check found, and its three ways of showing it.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace demo {

struct CheckResult {
    struct CustomPlugin {
        std::string name;
        std::string module;   // as shown
        std::string problem;  // empty: loaded, handler ready
    };
    struct RouteEntry {
        std::string name;
        bool custom;   // a sub-plugin; otherwise a registered plug-in
        bool handler;  // false: the module skips it
    };

    std::string script;
    std::vector<std::string> scriptDrops;
    std::vector<std::string> defaults;  // enabled
    std::vector<std::string> disabled;  // listed with false
    std::vector<std::string> defaultDrops;
    std::vector<CustomPlugin> customs;
    std::vector<std::pair<int, std::string>> order;
    std::vector<std::string> orderDrops;
    std::map<std::string, std::vector<RouteEntry>> routes;
    std::vector<std::string> wiringNotes;
    std::vector<std::string> wiringDrops;

    // Every dropped line, in the order of the sections.
    std::vector<std::string> Drops() const;
};

void PrintText(const CheckResult& result);
void PrintDot(const CheckResult& result);
void PrintJson(const CheckResult& result);

}  // namespace demo

#endif
