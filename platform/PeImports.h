#ifndef UIDATA_PLATFORM_PEIMPORTS_H
#define UIDATA_PLATFORM_PEIMPORTS_H

// The import table of a Windows module file (PE, 32- or 64-bit): the DLLs it
// imports from and the names it imports from each. A module that the loader
// refuses is read this way to find out what it was built for, and such a
// file may hold anything: the reader trusts none of it. Every offset, size
// and count is checked against the file and against the bounds below, every
// read is one of a few bytes, and a file that does not make sense as a PE
// module is refused as a whole. Imports by ordinal and delay-loaded imports
// are left out.

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct PeImport {
    std::string dll;                 // as the file names it
    std::vector<std::string> names;  // imported by name, in table order
};

// What one file may hold at most: far more than any real module imports
// (a module of this project imports from a dozen DLLs, a few hundred names).
constexpr std::size_t kMaxPeImportDlls = 1024;
constexpr std::size_t kMaxPeImportEntries = 65536;  // of all DLLs together, ordinals included
constexpr std::size_t kMaxPeNameBytes = 4096;       // of one DLL or function name
constexpr unsigned kMaxPeSections = 96;             // the format's own limit

// Reads the import table of the file at `path` into `imports` (replacing
// what it held). False, with `imports` empty, when the file cannot be read,
// is no PE module, or has an import table that leaves the file or a bound.
bool ReadPeImports(const std::string& path, std::vector<PeImport>& imports);

}  // namespace platform

#endif
