// The debug runtime's allocation functions (Visual C++'s _DEBUG builds);
// this build links the release runtime, so only what the library names.
#pragma once
#include <vcruntime_new.h>
