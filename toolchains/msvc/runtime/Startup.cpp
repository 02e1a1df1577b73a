#include "Startup.h"

#include <corecrt_startup.h>
#include <stdlib.h>
#include <typeinfo>

// The compiler puts a pointer to each static constructor into .CRT$XCU; the
// linker orders the .CRT sections by name, so these two bound the list.
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XCA")) static _PVFV g_constructorsBegin[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) static _PVFV g_constructorsEnd[] = {nullptr};

// Of the runtime DLL, which Wine's headers do not declare.
extern "C" {
_ACRTIMP void __cdecl _initterm(_PVFV* begin, _PVFV* end);
_ACRTIMP void __cdecl __std_type_info_destroy_list(__type_info_node* root);
}

// The undecorated type names that type_info::name made for this module: a
// list that the runtime DLL heads with this node.
struct __type_info_node {
    void* _MemPtr;
    __type_info_node* _Next;
};
extern "C" __type_info_node __type_info_root_node = {};

// type_info's virtual table (TypeInfo.cpp), under the name that the
// compiler's type descriptors use.
#pragma comment(linker, "/include:_uidata_type_info_vftable")
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_uidata_type_info_vftable")

namespace {

bool g_isDll = false;
_onexit_table_t g_exitTable = {};

void __cdecl ReleaseTypeNames() {
    __std_type_info_destroy_list(&__type_info_root_node);
}

}  // namespace

namespace uidata_runtime {

void InitializeModule(bool isDll) {
    g_isDll = isDll;
    if (isDll) _initialize_onexit_table(&g_exitTable);
    atexit(ReleaseTypeNames);
    _initterm(g_constructorsBegin, g_constructorsEnd);
}

void ExitModule() {
    _execute_onexit_table(&g_exitTable);
}

}  // namespace uidata_runtime

// The destructors of static objects (registered by the compiler's code) and
// the program's own handlers. A program's go to the runtime DLL, which runs
// them in exit; a DLL's run when it is unloaded, before its code goes away.
extern "C" int __cdecl atexit(void(__cdecl* function)(void)) {
    if (!g_isDll) return _crt_atexit(function);
    return _register_onexit_function(&g_exitTable, reinterpret_cast<_onexit_t>(function));
}
