#ifndef UIDATA_MSVC_RUNTIME_STARTUP_H
#define UIDATA_MSVC_RUNTIME_STARTUP_H

// What the entry points of a program and of a DLL share.
namespace uidata_runtime {

// Runs the module's static constructors (the compiler lists them between the
// sections .CRT$XCA and .CRT$XCZ). For a DLL, first makes atexit register
// into the module's own table, which ExitModule runs.
void InitializeModule(bool isDll);
// Gives the /GS stack check's cookie its value for this run; first thing in
// an entry point, before any code that the check guards.
void InitializeSecurityCookie();
// A DLL's unloading: runs what atexit registered, newest first.
void ExitModule();

}  // namespace uidata_runtime

#endif
