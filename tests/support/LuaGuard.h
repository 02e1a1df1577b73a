#ifndef UIDATA_TESTS_SUPPORT_LUAGUARD_H
#define UIDATA_TESTS_SUPPORT_LUAGUARD_H

// Lua states for tests, guarded against Lua's panic. An error raised outside
// protected mode (a conversion called without lua_cpcall, a memory error in an
// unprotected API call) would make Lua end the whole process through exit();
// under the guard it stops the test at once, naming the error, instead.
//
// Every test program links a global environment that puts the guard on the
// states CallScriptFunction makes. Tests that make states of their own use
// GuardedState, whose memory comes from the script call's heap, as a script
// call's does.

#include "script/ScriptHeap.h"
#include "script/ScriptState.h"

struct lua_State;

namespace testsupport {

// Installs the guard as the panic handler of `L`.
void GuardAgainstPanic(lua_State* L);

// A fresh state with the guard, on a ScriptHeap of its own without a limit.
class GuardedState : public script::HeapState {
public:
    GuardedState();
};

// The maker that test programs give CallScriptFunction (script::StateMaker):
// the call's own state, with the guard.
lua_State* NewGuardedScriptState(void* context, lua_Alloc allocate, void* allocatorData);

// While it lives, CallScriptFunction takes its states from `source`; the
// source before it is restored afterwards.
class ScopedStateSource {
public:
    explicit ScopedStateSource(script::StateSource source) : m_previous(script::ReplaceStateSource(source)) {}
    ~ScopedStateSource() { script::ReplaceStateSource(m_previous); }
    ScopedStateSource(const ScopedStateSource&) = delete;
    ScopedStateSource& operator=(const ScopedStateSource&) = delete;

private:
    script::StateSource m_previous;
};

}  // namespace testsupport

#endif
