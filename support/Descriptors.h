#ifndef UIDATA_SUPPORT_DESCRIPTORS_H
#define UIDATA_SUPPORT_DESCRIPTORS_H

// The C runtime's file descriptor calls, which Windows names with an
// underscore: for uidata-host, which holds back what plug-ins print on
// standard output. Not part of the module. Each returns what the runtime's
// call returns.

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace support {

#if defined(_WIN32)
inline int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }
inline int ReplaceDescriptor(int from, int to) { return _dup2(from, to); }
inline int CloseDescriptor(int descriptor) { return _close(descriptor); }
inline long ReadDescriptor(int descriptor, char* buffer, unsigned size) { return _read(descriptor, buffer, size); }
inline long SeekDescriptor(int descriptor, long offset) { return _lseek(descriptor, offset, SEEK_SET); }
inline int WriteDescriptor(int descriptor, const char* text, unsigned size) { return _write(descriptor, text, size); }
inline int DescriptorOf(std::FILE* file) { return _fileno(file); }
#else
inline int DuplicateDescriptor(int descriptor) { return dup(descriptor); }
inline int ReplaceDescriptor(int from, int to) { return dup2(from, to); }
inline int CloseDescriptor(int descriptor) { return close(descriptor); }
inline long ReadDescriptor(int descriptor, char* buffer, unsigned size) {
    return static_cast<long>(read(descriptor, buffer, size));
}
inline long SeekDescriptor(int descriptor, long offset) {
    return static_cast<long>(lseek(descriptor, offset, SEEK_SET));
}
inline int WriteDescriptor(int descriptor, const char* text, unsigned size) {
    return static_cast<int>(write(descriptor, text, size));
}
inline int DescriptorOf(std::FILE* file) { return fileno(file); }
#endif

}  // namespace support

#endif
