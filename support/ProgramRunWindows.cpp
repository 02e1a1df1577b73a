/*
 * Starts a program with CreateProcessA, waits for it without a time limit and returns its exit
 * code in a ProgramEnd. RunProgram joins the quoted program name and arguments into one command
 * line, which the child's C runtime splits again. When the output file or the process cannot be
 * created, NotStarted reports the thread's last error, so no other system call may change that
 * error first. The interrupt functions are empty, and Interrupted always answers false.
 */
#include "support/ProgramRun.h"

#include <cstdio>

#include <windows.h>

namespace support {
namespace {

// Quotes one argument for the command line, as the C runtime parses it.
std::string QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them. Before a quote each is doubled and
        // one more escapes the quote: one backslash and a quote become three backslashes and a
        // quote.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// A ProgramEnd for a program that could not be started, the reason the system's last error.
ProgramEnd NotStarted() {
    ProgramEnd end;
    end.whyNot = "system error " + std::to_string(GetLastError());
    return end;
}

}  // namespace

std::string Describe(const ProgramEnd& end) {
    // The cast restores the code's unsigned form: 0xC0000005 is held in exitCode as -1073741819.
    if (!end.started) return "could not be started: " + end.whyNot;
    // An unhandled exception's code is the exit status of a process it ends.
    const unsigned code = static_cast<unsigned>(end.exitCode);
    if (code >= 0xC0000000u) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%08x", code);
        return std::string("ended by exception ") + text;
    }
    return "exited with status " + std::to_string(end.exitCode);
}

ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::string& outputPath) {
    // What this process printed so far comes before the program's output.
    std::fflush(stdout);
    std::fflush(stderr);
    // The TRUE makes the output file's handle inheritable; without it the child could not write
    // there.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!outputPath.empty()) {
        output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) return NotStarted();
        // Both streams share one handle and so one file position, and neither overwrites the
        // other.
        error = output;
    }
    std::string commandLine = QuoteArgument(program);
    for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // This flag makes the child take all three handles from `startup`, so standard input has to be
    // filled in too.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    // CloseHandle may change the last error, so it is kept here and put back for NotStarted. The
    // child has its own inherited handle, so this one can close before the wait.
    const DWORD startError = GetLastError();
    if (!outputPath.empty()) CloseHandle(output);
    if (!started) {
        SetLastError(startError);
        return NotStarted();
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ProgramEnd end;
    end.started = true;
    end.exitCode = static_cast<int>(exitCode);
    return end;
}

InterruptDeferral::InterruptDeferral() {}
InterruptDeferral::~InterruptDeferral() {}
bool InterruptDeferral::Interrupted() const { return false; }
void InterruptDeferral::EndIfInterrupted() {}

void RemoveOnInterrupt(const std::string&) {}

}  // namespace support
