#ifndef UIDATA_MSVC_RUNTIME_STARTUP_H
#define UIDATA_MSVC_RUNTIME_STARTUP_H

// What the entry points of a program and of a DLL share.

// A function that runs before the /GS cookie has its value for the run, or
// that gives it its value, checks no cookie on return: the value it stored on
// entry would not match. Visual C++ spells this __declspec(safebuffers),
// which clang 14 ignores.
#define UIDATA_RUNTIME_UNCHECKED_STACK __attribute__((no_stack_protector))

namespace uidata_runtime {

// Runs the module's static constructors (the compiler lists them between the
// sections .CRT$XCA and .CRT$XCZ). For a DLL, first makes atexit register
// into the module's own table, which ExitModule runs.
void InitializeModule(bool isDll);
// Gives the /GS stack check's cookie its value for this run, unless the
// loader has (it does when the load configuration names the cookie); first
// thing in an entry point, before any code that the check guards.
void InitializeSecurityCookie();
// A DLL's unloading: runs what atexit registered, newest first.
void ExitModule();

}  // namespace uidata_runtime

#endif
