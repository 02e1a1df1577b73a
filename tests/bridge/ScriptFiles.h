#ifndef UIDATA_TESTS_BRIDGE_SCRIPTFILES_H
#define UIDATA_TESTS_BRIDGE_SCRIPTFILES_H

// Script files for CallScriptFunction, written where the module looks for
// them: under the directory of the running (host) executable.

#include <string>

#include <json/value.h>

namespace bridgetest {

// A folder of scripts under the executable's directory, one per test
// (named after it, so that tests running at once do not meet), removed with
// its content when the object goes.
class HostScriptFolder {
public:
    HostScriptFolder();
    ~HostScriptFolder();
    HostScriptFolder(const HostScriptFolder&) = delete;
    HostScriptFolder& operator=(const HostScriptFolder&) = delete;

    // Writes `source` as <folder>/<name>.lua and returns its path relative to
    // the executable's directory in the Windows form the configuration uses:
    // "\folder\name.lua".
    std::string Write(const std::string& name, const std::string& source) const;

    // The folder's full path and its name.
    const std::string& Path() const { return m_path; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::string m_path;
};

struct CallOutcome {
    bool ok = false;
    Json::Value result;
};

// CallScriptFunction with a fresh null result.
CallOutcome CallScript(const std::string& path, const std::string& function,
                       const Json::Value& args = Json::Value(), bool completePath = false);

}  // namespace bridgetest

#endif
