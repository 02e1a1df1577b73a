/*
 * Runs a program by fork and exec, turns its wait status into a ProgramEnd, and handles interrupts
 * through process-wide state shared with the signal handlers. RunProgram publishes the child's pid
 * in g_runningChild for the wait, so that NoteInterrupt can forward a signal to it.
 * InterruptDeferral installs that handler, keeps the former actions in g_previous and puts them
 * back when it dies. RemoveOnInterrupt installs its handler for the same signals, so the one
 * installed last is in force.
 */
#include "support/ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Platform.h"

namespace support {
namespace {

const int kInterrupts[] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};

// Written by the handlers, so of the one type they may write.
volatile std::sig_atomic_t g_noted = 0;      // the interrupt an InterruptDeferral noted
volatile std::sig_atomic_t g_runningChild = 0;  // the program RunProgram waits for
// A plain array, since a handler must not touch a std::string that may be changing; an empty name
// means no file to remove.
char g_removeOnInterrupt[platform::kMaxPath];  // for RemoveOnInterrupt's handler

extern "C" void NoteInterrupt(int signal) {
    g_noted = signal;
    // Zero means no child; passing it to kill would signal this process's whole group.
    if (g_runningChild > 0) kill(static_cast<pid_t>(g_runningChild), signal);
}

extern "C" void RemoveAndEnd(int signal) {
    if (g_removeOnInterrupt[0] != '\0') unlink(g_removeOnInterrupt);
    // With the default action back, the raised signal is fatal. It is blocked while this handler
    // runs, so it strikes on return, and the parent sees a death by signal, not an exit.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

struct sigaction g_previous[sizeof kInterrupts / sizeof kInterrupts[0]];

void Handle(void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    // System calls that an interrupt breaks into resume where they can, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i)
        sigaction(kInterrupts[i], &action, previous == nullptr ? nullptr : &previous[i]);
}

}  // namespace

std::string Describe(const ProgramEnd& end) {
    if (!end.started) return "could not be started: " + end.whyNot;
    if (end.signal != 0) return "was ended by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")";
    return "exited with status " + std::to_string(end.exitCode);
}

ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::string& outputPath) {
    // What this process printed so far comes before the program's output.
    std::fflush(stdout);
    std::fflush(stderr);
    // Built before the fork, because the child should not allocate memory. The pointers borrow
    // from `program` and `arguments`.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ProgramEnd end;
    const pid_t child = fork();
    if (child < 0) {
        end.whyNot = std::strerror(errno);
        return end;
    }
    // A failed chdir, open or execv reaches the parent as exit status 127. _exit skips the exit
    // handlers and stdio buffers copied from the parent.
    if (child == 0) {
        // Only what may run between fork and exec; handlers go back to the default at exec.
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
    g_runningChild = child;
    int status = 0;
    pid_t waited = 0;
    do
        waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    g_runningChild = 0;
    end.started = true;
    if (waited != child) {
        end.whyNot = std::strerror(errno);
        return end;
    }
    if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    else
        end.exitCode = WEXITSTATUS(status);
    return end;
}

InterruptDeferral::InterruptDeferral() {
    g_noted = 0;
    Handle(&NoteInterrupt, g_previous);
}

InterruptDeferral::~InterruptDeferral() {
    for (size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i)
        sigaction(kInterrupts[i], &g_previous[i], nullptr);
}

bool InterruptDeferral::Interrupted() const { return g_noted != 0; }

void InterruptDeferral::EndIfInterrupted() {
    const int signal = g_noted;
    if (signal == 0) return;
    // Only the noted signal gets its former action back before the raise: it may end the process,
    // run an earlier handler, or be ignored, in which case this returns.
    for (size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i)
        if (kInterrupts[i] == signal) sigaction(signal, &g_previous[i], nullptr);
    std::fflush(stdout);
    raise(signal);
}

void RemoveOnInterrupt(const std::string& path) {
    if (path.size() >= sizeof g_removeOnInterrupt) return;  // a cut name would remove another file
    // The name is in place before the handler can run for the first time; the extra byte is the
    // terminator.
    std::memcpy(g_removeOnInterrupt, path.c_str(), path.size() + 1);
    Handle(&RemoveAndEnd, nullptr);
}

}  // namespace support
