// The module's load configuration, which the linker finds by the name
// _load_config_used and the loader reads before any of the module's code
// runs: where the /GS cookie is (the loader gives it a random value), the
// table of the exception handlers that the system may call (SafeSEH), and the
// tables of Control Flow Guard. The linker makes the tables from what every
// object lists and defines the symbols below for them; a count or a set of
// flags is an absolute symbol, whose address is the value.
#include <stddef.h>
#include <stdint.h>

extern "C" {

extern uintptr_t __security_cookie;
extern const uintptr_t __safe_se_handler_table[];
extern const char __safe_se_handler_count;
extern const uint32_t __guard_fids_table[];
extern const char __guard_fids_count;
extern const char __guard_flags;
extern const uint32_t __guard_iat_table[];
extern const char __guard_iat_count;
extern const uint32_t __guard_longjmp_table[];
extern const char __guard_longjmp_count;

// The check that code compiled with /guard:cf calls before each call
// through a pointer, with the target in ecx, which the caller keeps across
// the check. Windows puts its own check into the pointer when it enforces the
// guard in the process; until then the check lets every call through and
// touches no register.
__declspec(naked) void __fastcall _guard_check_icall_nop(uintptr_t) {
    __asm__("ret");
}

// Read-only, as the loader leaves it once it has put its check in; the
// linker merges .00cfg into .rdata. (extern: a const has internal linkage.)
#pragma section(".00cfg", read)
extern __declspec(allocate(".00cfg")) void(__fastcall* const __guard_check_icall_fptr)(uintptr_t) =
    &_guard_check_icall_nop;

}  // extern "C"

namespace {

// The 32-bit load configuration, as Visual C++ 2022 lays it out. The fields
// this module leaves at zero are the system's to interpret (heap tuning, hot
// patching, enclaves, the later guards).
struct LoadConfiguration {
    uint32_t size;
    uint32_t timeDateStamp;
    uint16_t majorVersion;
    uint16_t minorVersion;
    uint32_t globalFlagsClear;
    uint32_t globalFlagsSet;
    uint32_t criticalSectionDefaultTimeout;
    uint32_t deCommitFreeBlockThreshold;
    uint32_t deCommitTotalFreeThreshold;
    uint32_t lockPrefixTable;
    uint32_t maximumAllocationSize;
    uint32_t virtualMemoryThreshold;
    uint32_t processAffinityMask;
    uint32_t processHeapFlags;
    uint16_t csdVersion;
    uint16_t dependentLoadFlags;
    uint32_t editList;
    uintptr_t securityCookie;
    uintptr_t seHandlerTable;
    uintptr_t seHandlerCount;
    uintptr_t guardCheckFunctionPointer;
    uintptr_t guardDispatchFunctionPointer;  // 64-bit code only
    uintptr_t guardFunctionTable;
    uintptr_t guardFunctionCount;
    uintptr_t guardFlags;
    uint32_t codeIntegrity[3];
    uintptr_t guardAddressTakenIatEntryTable;
    uintptr_t guardAddressTakenIatEntryCount;
    uintptr_t guardLongJumpTargetTable;
    uintptr_t guardLongJumpTargetCount;
    uint32_t later[17];  // dynamic relocations .. CastGuard's failure mode
};
static_assert(sizeof(uintptr_t) == 4, "the 32-bit layout");
static_assert(offsetof(LoadConfiguration, securityCookie) == 0x3C, "SecurityCookie");
static_assert(offsetof(LoadConfiguration, guardCheckFunctionPointer) == 0x48, "GuardCFCheckFunctionPointer");
static_assert(offsetof(LoadConfiguration, guardFlags) == 0x58, "GuardFlags");
static_assert(offsetof(LoadConfiguration, guardLongJumpTargetCount) == 0x74, "GuardLongJumpTargetCount");
static_assert(sizeof(LoadConfiguration) == 0xBC, "up to CastGuardOsDeterminedFailureMode");

}  // namespace

// Constant data, with the addresses filled in by the linker (and moved by the
// loader with the image): the casts are of addresses to integers of their size.
extern "C" const LoadConfiguration _load_config_used = {
    sizeof(LoadConfiguration),
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    reinterpret_cast<uintptr_t>(&__security_cookie),
    reinterpret_cast<uintptr_t>(&__safe_se_handler_table),
    reinterpret_cast<uintptr_t>(&__safe_se_handler_count),
    reinterpret_cast<uintptr_t>(&__guard_check_icall_fptr),
    0,
    reinterpret_cast<uintptr_t>(&__guard_fids_table),
    reinterpret_cast<uintptr_t>(&__guard_fids_count),
    reinterpret_cast<uintptr_t>(&__guard_flags),
    {},
    reinterpret_cast<uintptr_t>(&__guard_iat_table),
    reinterpret_cast<uintptr_t>(&__guard_iat_count),
    reinterpret_cast<uintptr_t>(&__guard_longjmp_table),
    reinterpret_cast<uintptr_t>(&__guard_longjmp_count),
    {},
};
