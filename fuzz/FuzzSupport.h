#ifndef UIDATA_FUZZ_FUZZSUPPORT_H
#define UIDATA_FUZZ_FUZZSUPPORT_H

// What the fuzz programs share: Lua states with bounded memory and time, a
// sandbox line put in front of every fuzzed script, and a scratch file.

#include <string>

#include <json/value.h>

#include "script/ScriptHeap.h"

struct lua_State;

namespace fuzzsupport {

// Makes every Lua state that CallScriptFunction creates from now on bounded:
// at most 64 MiB of Lua memory (the call's memory limit, set through the
// environment), an error after about a million instructions, and a panic
// handler that aborts (an error raised outside protected mode is a finding).
void BoundScriptStates();

// BoundScriptStates, and the working directory set to the executable's, so
// that relative module paths in scripts name the fixture modules beside it.
void RunBesideFixtures();

// A bounded state as above, for the fuzz programs' own use, its memory from
// a ScriptHeap of its own, as a script call's comes.
class BoundedState : public script::HeapState {
public:
    BoundedState();
};

// Put in front of a fuzzed script: takes away what reaches outside the
// process (os, io, modules, files) or can run unbounded inside Lua's own C
// code (binary chunks, huge string.rep). One line, ending in a newline.
extern const char* const kSandbox;

// Pushes `value` in a fresh bounded state, in protected mode, and aborts
// unless the stack grew by exactly the count PushJsonToScript returned.
// Returns false when the push was refused (a Lua error).
bool PushIsBalanced(const Json::Value& value);

// A file of the fuzz program's own, in a folder under the directory of the
// executable that is removed again when the program ends.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void Write(const std::string& content) const;
    const std::string& Path() const { return m_path; }                  // absolute
    const std::string& RelativePath() const { return m_relativePath; }  // to the executable's directory

private:
    std::string m_directory;
    std::string m_path;
    std::string m_relativePath;
};

}  // namespace fuzzsupport

#endif
