// The parts of the platform seam that only need the platform's constants.

#include "platform/Platform.h"

namespace platform {

std::string DirectoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(kPathSeparator);
    if (separator == std::string::npos) return path;
    // The root keeps its separator: without it, it would read as no directory at all.
    return path.substr(0, separator == 0 ? 1 : separator);
}

}  // namespace platform
