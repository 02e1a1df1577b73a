// uidata-host ended from outside, as a terminal's Ctrl-C or a closed pipe
// ends it: the staged --host-dir folder and the reports file in the
// temporary folder go with it. POSIX signals; the program is started here
// with fork and exec to reach its process group and its pipes.

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A host folder of its own (uidata-host's own needs no staged folder) with a configuration.
class HostFolder {
public:
    HostFolder() {
        testsupport::WriteFile(testsupport::JoinPath(m_folder.Path(), "LuaInterface/plugin/uidataplugins.lua"),
                               "function GetDefaultPlugins() return {} end\n"
                               "function GetCustomPlugins() return {} end\n"
                               "function SetPluginsOrder() return {} end\n");
    }
    std::string Path() const { return m_folder.Path(); }

private:
    testsupport::TempDirectory m_folder;
};

std::string Host() { return testsupport::JoinPath(testsupport::ExecutableDirectory(), "uidata-host"); }

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Reads `descriptor` until `text` has come (or it ends); returns all read.
std::string ReadUntil(int descriptor, const std::string& text) {
    std::string read;
    char buffer[512];
    while (read.find(text) == std::string::npos) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got <= 0) break;
        read.append(buffer, static_cast<size_t>(got));
    }
    return read;
}

// uidata-host --host-dir, reading its requests from a pipe, writing to
// another, in a process group of its own, with `temporary` as its temporary folder.
class InterruptibleRun {
public:
    explicit InterruptibleRun(const std::string& temporary) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        const std::string errors = testsupport::JoinPath(m_files.Path(), "errors.txt");
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            setenv("TMPDIR", temporary.c_str(), 1);
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            const int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(error, STDERR_FILENO);
            close(in[1]);
            close(out[0]);
            const std::string host = Host(), folder = m_host.Path();
            execl(host.c_str(), host.c_str(), "--host-dir", folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(m_pid, m_pid);
        close(in[0]);
        close(out[1]);
        m_requests = in[1];
        m_output = out[0];
    }
    ~InterruptibleRun() {
        if (m_requests >= 0) close(m_requests);
        if (m_output >= 0) close(m_output);
    }
    InterruptibleRun(const InterruptibleRun&) = delete;
    InterruptibleRun& operator=(const InterruptibleRun&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits until the staged run has wired up the plug-ins and waits for requests.
    std::string ReadySoon() { return ReadUntil(m_output, "routes built"); }
    void Interrupt() const { kill(-m_pid, SIGINT); }
    void CloseOutput() {
        close(m_output);
        m_output = -1;
    }
    void Send(const std::string& line) const { (void)!write(m_requests, line.data(), line.size()); }
    int Wait() const {
        int status = 0;
        waitpid(m_pid, &status, 0);
        return status;
    }

private:
    testsupport::TempDirectory m_files;
    HostFolder m_host;
    pid_t m_pid = -1;
    int m_requests = -1;
    int m_output = -1;
};


TEST(DemoHostInterrupts, CtrlCRemovesTheStagedFolderAndTheReportsFile) {
    const testsupport::TempDirectory temporary;
    InterruptibleRun run(temporary.Path());
    ASSERT_TRUE(run.Started());
    const std::string output = run.ReadySoon();
    ASSERT_NE(output.find("routes built"), std::string::npos) << output;
    EXPECT_EQ(Entries(temporary.Path()).size(), 2u) << "the staged folder and the reports file";
    run.Interrupt();
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(Entries(temporary.Path()), std::vector<std::string>());
}

TEST(DemoHostInterrupts, AClosedPipeRemovesTheStagedFolderAndTheReportsFile) {
    const testsupport::TempDirectory temporary;
    InterruptibleRun run(temporary.Path());
    ASSERT_TRUE(run.Started());
    ASSERT_NE(run.ReadySoon().find("routes built"), std::string::npos);
    run.CloseOutput();  // as `uidata-host ... | head -3` does after three lines
    run.Send("{\"_CALL_METHOD\": \"method-process-request\"}\n");
    const int status = run.Wait();
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Entries(temporary.Path()), std::vector<std::string>());
}

}  // namespace
