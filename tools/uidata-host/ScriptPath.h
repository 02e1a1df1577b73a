#ifndef UIDATA_TOOLS_UIDATA_HOST_SCRIPTPATH_H
#define UIDATA_TOOLS_UIDATA_HOST_SCRIPTPATH_H

// Lua names a script in its messages by the path the framework formed: the
// running program's folder joined with the path it was given, which in
// uidata-host is the staged folder of a --host-dir run or a path relative to
// uidata-host for --check; and Lua cuts a long one from the left ("...").
// Messages shown to the author name the author's own file instead.

#include <string>

namespace demo {

class ScriptPathInMessages {
public:
    // `given`: the script path handed to the framework (relative to the
    // running program's folder); `real`: the file it is, which is shown.
    ScriptPathInMessages(const std::string& given, const std::string& real);

    // `message` with the framework's path of the script, whole or as Lua
    // cuts it, replaced by the real one.
    std::string Fix(std::string message) const;

private:
    std::string m_used;
    std::string m_cut;  // as Lua shows m_used when it is too long; empty when it is not
    std::string m_real;
};

// The real path of the configuration script of the host folder `directory`:
// absolute, normal, in the platform's form.
std::string ConfigurationScriptIn(const std::string& directory);

}  // namespace demo

#endif
