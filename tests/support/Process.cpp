/*
 * Runs a program to its end with its output going to a temporary file, then returns that text with
 * the exit code, or with a description when the program did not exit.
 */
#include "tests/support/Process.h"

#include <filesystem>
#include <random>

#include "support/ProgramRun.h"
#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

std::string OutputFilePath() {
    // The random number keeps test programs running side by side from writing to one file.
    std::random_device seed;
    return (std::filesystem::temp_directory_path() / ("uidata-output-" + std::to_string(seed()) + ".txt")).string();
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory) {
    const std::string outputPath = OutputFilePath();
    ProcessResult result;
    const support::ProgramEnd end = support::RunProgram(program, arguments, workingDirectory, outputPath);
    result.exitCode = end.Exited() ? end.exitCode : -1;
    if (!end.Exited()) result.ending = support::Describe(end);
    result.output = ReadFile(outputPath);
    // With an error code, a failed removal does not throw and the result still gets back.
    std::error_code ignored;
    std::filesystem::remove(outputPath, ignored);
    return result;
}

}  // namespace testsupport
