/*
 * Gives each fuzzed Lua state a memory limit, an instruction budget and an aborting panic handler,
 * and keeps scratch files beside the executable. Bound sets up the hook and the panic handler,
 * both for BoundedState and for the states made through the source that BoundScriptStates
 * installs. The budget counter is shared by the whole process and restarts with each bounded
 * state, so states have to run one after the other.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <lua.hpp>

#include "platform/Platform.h"
#include "script/ScriptBridge.h"
#include "script/ScriptHeap.h"
#include "script/ScriptState.h"

namespace fuzzsupport {

namespace {

constexpr size_t kMemoryLimitMB = 64;
constexpr int kInstructionsPerHook = 1000;
constexpr int kHookLimit = 1000;

// The hooks since the last state was made: one fuzz input runs its states
// one after the other.
int g_hooks = 0;

void CountInstructions(lua_State* L, lua_Debug*) {
    // Hooks 1 to 1000 pass, about 1000 * 1000 instructions; the 1001st raises. The counter stays
    // above the limit, so a script that catches the error with pcall gets it again at the next
    // hook.
    if (++g_hooks > kHookLimit) luaL_error(L, "instruction limit reached");
}

int AbortOnPanic(lua_State* L) {
    std::fprintf(stderr, "Lua panic outside protected mode: %s\n",
                 lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(not a string)");
    std::abort();
}

struct PushCheck {
    const Json::Value* value;
};

int PushChecked(lua_State* L) {
    const PushCheck& check = *static_cast<PushCheck*>(lua_touserdata(L, 1));
    // Leaves the stack empty, so that lua_gettop below counts only what the push left.
    lua_pop(L, 1);  /* the light userdata */
    const int pushed = PushJsonToScript(L, *check.value);
    if (pushed < 0 || pushed > 1 || lua_gettop(L) != pushed) {
        std::fprintf(stderr, "PushJsonToScript returned %d but left %d values\n", pushed, lua_gettop(L));
        std::abort();
    }
    return 0;
}

}  // namespace

const char* const kSandbox =
    "os, io, debug, package, require, module, dofile, loadfile, load, loadstring = nil; "
    "string.dump = nil; "
    "do local rep = string.rep; string.rep = function(s, n, ...) "
    "if type(n) == 'number' and n > 100000 then error('repeat count too large') end "
    "return rep(s, n, ...) end end\n";

namespace {

// The bounds of every state but memory, which its heap keeps.
lua_State* Bound(lua_State* L) {
    if (L == nullptr) return nullptr;
    lua_atpanic(L, &AbortOnPanic);
    g_hooks = 0;
    lua_sethook(L, &CountInstructions, LUA_MASKCOUNT, kInstructionsPerHook);
    return L;
}

}  // namespace

BoundedState::BoundedState() : HeapState(kMemoryLimitMB << 20) { Bound(get()); }

void BoundScriptStates() {
    platform::SetEnvironmentValue(script::kMemoryLimitVariable, std::to_string(kMemoryLimitMB));
    script::ReplaceStateSource({[](void*, lua_Alloc allocate, void* allocatorData) {
                                    return Bound(lua_newstate(allocate, allocatorData));
                                },
                                nullptr});
}

void RunBesideFixtures() {
    BoundScriptStates();
    std::filesystem::current_path(platform::DirectoryOf(platform::ExecutablePath()));
}

bool PushIsBalanced(const Json::Value& value) {
    const BoundedState state;
    if (state.get() == nullptr) return false;
    PushCheck check{&value};
    return lua_cpcall(state.get(), &PushChecked, &check) == 0;
}

ScratchFile::ScratchFile(const std::string& name) {
    // The process id keeps fuzz processes running side by side apart. Files of one process share
    // the folder, and the first destructor to run removes it for all of them.
    const std::string folder = "fuzz-scratch-" + std::to_string(getpid());
    m_directory = platform::DirectoryOf(platform::ExecutablePath()) + "/" + folder;
    std::filesystem::create_directories(m_directory);
    m_path = m_directory + "/" + name;
    m_relativePath = "/" + folder + "/" + name;
}

ScratchFile::~ScratchFile() {
    // With an error code remove_all reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

void ScratchFile::Write(const std::string& content) const {
    // The temporary stream closes at the end of this statement, so the content is flushed before a
    // loader opens the path.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace fuzzsupport
