// The DllMain of a DLL that has none of its own: the linker takes this one
// from the library only when the DLL defines no DllMain.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) {
    return TRUE;
}
