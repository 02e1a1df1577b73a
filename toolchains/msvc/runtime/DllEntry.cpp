// The entry point of a DLL: the static constructors when it is loaded, before
// DllMain; what atexit registered when it is unloaded, after DllMain.
#include "Startup.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved);

extern "C" UIDATA_RUNTIME_UNCHECKED_STACK BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason,
                                                                          void* reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        uidata_runtime::InitializeSecurityCookie();
        uidata_runtime::InitializeModule(true);
    }
    const BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) uidata_runtime::ExitModule();
    return result;
}
