/*
 * Starts a child process, waits for it and reduces its end to one int, with one private Run per
 * platform behind a shared entry point. RunProgram flushes this process's stdio buffers and then
 * calls Run, which is built on CreateProcessA under Windows and on fork and execv elsewhere. Both
 * versions redirect output only when a path is given, and both block until the child has ended.
 */
#include "support/ProgramRun.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace support {
namespace {

#if defined(_WIN32)

// Quotes one argument for the command line, as the C runtime parses it.
std::string QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are escapes only in front of a quote, so a run of them is held back until
        // the next character is known. One backslash before a quote becomes 1 * 2 + 1 = 3, while
        // the one in a\b stays single.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled; a single one would escape
    // it and the argument would run on.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

int Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
        const std::string& outputPath) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!outputPath.empty()) {
        output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) return -1;
        error = output;
    }
    std::string commandLine = QuoteArgument(program);
    for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    // The child has its own inherited handle by now, so this one is closed whether or not the
    // start succeeded.
    if (!outputPath.empty()) CloseHandle(output);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

#else

int Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
        const std::string& outputPath) {
    // Built before fork, so the child allocates nothing ahead of execv. The pointers borrow from
    // the parameters, and the null entry ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the parent, which are the
        // parent's to run and flush.
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        if (!outputPath.empty()) {
            const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (output < 0) _exit(127);
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    // A child ended by a signal has no exit status, so it gives -1.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

#endif

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, const std::string& outputPath) {
    // What this process printed so far comes before the program's output.
    std::fflush(stdout);
    std::fflush(stderr);
    return Run(program, arguments, workingDirectory, outputPath);
}

}  // namespace support
