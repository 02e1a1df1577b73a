#ifndef UIDATA_SUPPORT_PROGRAMRUN_H
#define UIDATA_SUPPORT_PROGRAMRUN_H

// Starting a program and waiting for it: uidata-host re-runs itself from a
// staged folder (--host-dir), and the tests run uidata-host and test hosts.

#include <string>
#include <vector>

namespace support {

// Runs `program` with `arguments` and waits for it to end. It runs in
// `workingDirectory` (empty: this process's), sees this process's
// environment, and writes its standard output and error to the file
// `outputPath` (created anew), or to this process's own when that is empty.
// Returns its exit status; -1 when it could not be started or did not exit
// normally.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, const std::string& outputPath);

}  // namespace support

#endif
