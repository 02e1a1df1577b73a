#ifndef UIDATA_SUPPORT_PROGRAMRUN_H
#define UIDATA_SUPPORT_PROGRAMRUN_H

// Starting a program and waiting for it: uidata-host re-runs itself from a
// staged folder (--host-dir), and the tests run uidata-host and test hosts;
// and the interrupts that would end such a process before it cleans up.
// Not part of the module: the library uidata_program_run. One source file
// implements it per platform (ProgramRunWindows.cpp, ProgramRunPosix.cpp).
//
// The interrupts are those that end a process from outside while it may hold
// temporary files: on POSIX SIGINT, SIGHUP, SIGTERM and SIGPIPE. On Windows
// a console interrupt ends the process as before: the functions below that
// concern interrupts do nothing there.

#include <string>
#include <vector>

namespace support {

// How a program ended.
struct ProgramEnd {
    bool started = false;  // false: it could not be started (the system's reason in whyNot)
    int exitCode = -1;     // its exit status, when it exited
    int signal = 0;        // POSIX: the signal that ended it; 0 when it exited
    std::string whyNot;

    bool Exited() const { return started && signal == 0; }
};

// How `end` went, for a message: "exited with status 3", "was ended by
// signal 6 (Aborted)", "ended by exception 0xc0000005", "could not be
// started: REASON".
std::string Describe(const ProgramEnd& end);

// Runs `program` with `arguments` and waits for it to end. It runs in
// `workingDirectory` (empty: this process's), sees this process's
// environment, and writes its standard output and error to the file
// `outputPath` (created anew), or to this process's own when that is empty.
// What this process printed so far through the C library comes first.
ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDirectory, const std::string& outputPath);

// While it lives, an interrupt does not end this process: it is noted and
// passed on to the program that RunProgram runs at the time (which a
// terminal's interrupt reaches anyway). The owner cleans up, then calls
// EndIfInterrupted. Only one lives at a time.
class InterruptDeferral {
public:
    InterruptDeferral();
    ~InterruptDeferral();
    InterruptDeferral(const InterruptDeferral&) = delete;
    InterruptDeferral& operator=(const InterruptDeferral&) = delete;

    bool Interrupted() const;
    // Ends this process by the interrupt it noted, as that would have ended
    // it (unless the process ignores it); returns when none was noted.
    void EndIfInterrupted();
};

// Makes an interrupt remove the file `path` before it ends this process: one
// file, a later call replaces it, an empty path removes nothing.
void RemoveOnInterrupt(const std::string& path);

}  // namespace support

#endif
