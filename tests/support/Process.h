#ifndef UIDATA_TESTS_SUPPORT_PROCESS_H
#define UIDATA_TESTS_SUPPORT_PROCESS_H

// Runs a program as a child process and collects what it printed.

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;   // -1 when the program could not be started or did not exit normally
    std::string output;  // standard output and standard error, interleaved
    std::string ending;  // how it ended, when it did not exit normally
};

// Runs `program` with `arguments` in the working directory `workingDirectory`
// and waits for it to end.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory);

}  // namespace testsupport

#endif
