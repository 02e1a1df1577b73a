#ifndef UIDATA_TESTS_FRAMEWORK_CASEFILES_H
#define UIDATA_TESTS_FRAMEWORK_CASEFILES_H

// Files the framework tests hand to the loaders: configuration scripts
// written under the test executable's directory, one fresh folder per test
// ("cases/<suite>.<test>"), and the fixture modules built next to the tests.

#include <functional>
#include <string>

#include "pluginbase/PluginBase.h"

namespace frameworktest {

// The creation callback for loads whose modules do not care.
inline const CreateCallbackFunc kNoCallback = nullptr;

class CaseFiles {
public:
    // Empties the running test's folder.
    CaseFiles();

    // The folder, as a native absolute path.
    const std::string& Directory() const { return m_directory; }

    // Writes `content` to `file` in the folder; returns its native absolute path.
    std::string Write(const std::string& file, const std::string& content) const;

    // Writes a script and returns the path the loaders take: relative to the
    // executable's directory, in Windows form ("\cases\<folder>\<file>").
    std::string Script(const std::string& content, const std::string& file = "config.lua") const;

    // Writes a script with these entries of the three lists (ConfigScript) and
    // has `plugin` load it; LoadPluginConfig's result.
    bool Load(CPluginBase& plugin, const std::string& defaults, const std::string& customs,
              const std::string& order, const std::string& file = "config.lua") const;

private:
    std::string m_folder;
    std::string m_directory;
};

// "function <name>() return { <entries> } end", a line of a configuration script.
std::string LuaFunction(const std::string& name, const std::string& entries);

// A configuration script with all three functions, given their table entries.
std::string ConfigScript(const std::string& defaults, const std::string& customs, const std::string& order);

// `text` as a Lua string literal, taken byte for byte (a long bracket).
std::string LuaString(const std::string& text);

// The native path of the fixture module built from target `target`.
std::string FixturePath(const std::string& target);

// What `action` writes to standard output, which is where fixture modules
// report their creation calls.
std::string CaptureOutput(const std::function<void()>& action);

}  // namespace frameworktest

#endif
