// Linked into every test program: the Lua states that CallScriptFunction makes
// in the test process carry the panic guard.

#include <gtest/gtest.h>

#include "tests/support/LuaGuard.h"

namespace {

class GuardScriptStates : public ::testing::Environment {
public:
    void SetUp() override { script::ReplaceStateSource({&testsupport::NewGuardedScriptState, nullptr}); }
    void TearDown() override { script::ReplaceStateSource({}); }
};

[[maybe_unused]] ::testing::Environment* const g_guard =
    ::testing::AddGlobalTestEnvironment(new GuardScriptStates);

}  // namespace
