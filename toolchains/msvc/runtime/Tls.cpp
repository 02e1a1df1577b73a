// The module's thread-local storage directory, which the loader reads to give
// each thread its copy of the module's thread_local variables: the bounds of
// their initial image (the compiler puts them into .tls$ sections, which the
// linker orders by name between these two), the slot where the loader
// writes the module's TLS index, and the (empty) list of TLS callbacks.
#include <windows.h>

#pragma section(".tls", long, read, write)
#pragma section(".tls$ZZZ", long, read, write)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)

extern "C" {

ULONG _tls_index = 0;

__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;

__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = nullptr;

// The linker finds the directory by this name.
extern const IMAGE_TLS_DIRECTORY _tls_used = {
    reinterpret_cast<DWORD>(&_tls_start),
    reinterpret_cast<DWORD>(&_tls_end),
    reinterpret_cast<DWORD>(&_tls_index),
    reinterpret_cast<DWORD>(&__xl_a + 1),
    0,
    0,
};

}  // extern "C"

// The offset of the thread's TLS array in its environment block (fs:0x2c on
// x86), through which the compiler's code finds the module's variables.
__asm__(".globl __tls_array\n.set __tls_array, 44\n");
