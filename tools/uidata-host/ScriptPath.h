#ifndef UIDATA_TOOLS_UIDATA_HOST_SCRIPTPATH_H
#define UIDATA_TOOLS_UIDATA_HOST_SCRIPTPATH_H

// The paths in what uidata-host shows name the author's own files. The
// framework names the configuration script by the path it formed (the running
// program's folder, a separator, then "\LuaInterface\...", so the separator
// is doubled); Lua cuts a long one from the left ("...") in its messages, by
// one width in runtime errors and by another in syntax errors; and in a staged
// run (Stage.h) the running program's folder is the stand-in for the author's
// host folder.

#include <string>
#include <utility>
#include <vector>

namespace demo {

class PathsInMessages {
public:
    // For the configuration script that the module reads in the running
    // program's folder, and for that folder when it is a staged one.
    PathsInMessages();

    // The author's configuration script: absolute, normal, in the platform's form.
    const std::string& Script() const { return m_script; }

    // `message` with the framework's path of the script, whole or as Lua cuts
    // it, and the staged folder replaced by the author's.
    std::string Fix(std::string message) const;

private:
    std::string m_script;
    std::vector<std::pair<std::string, std::string>> m_replacements;  // applied in this order
};

// The real path of the configuration script of the host folder `directory`:
// absolute, normal, in the platform's form.
std::string ConfigurationScriptIn(const std::string& directory);

}  // namespace demo

#endif
