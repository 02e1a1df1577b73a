#include "tools/uidata-host/OutputCapture.h"

#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace demo {
namespace {

// The C runtime's descriptor calls, named with an underscore on Windows.
#if defined(_WIN32)
int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }
void ReplaceDescriptor(int from, int to) { _dup2(from, to); }
void CloseDescriptor(int descriptor) { _close(descriptor); }
long Read(int descriptor, char* buffer, unsigned size) { return _read(descriptor, buffer, size); }
void SeekTo(int descriptor, long offset) { _lseek(descriptor, offset, SEEK_SET); }
int Write(int descriptor, const char* text, unsigned size) { return _write(descriptor, text, size); }
int DescriptorOf(std::FILE* file) { return _fileno(file); }
#else
int DuplicateDescriptor(int descriptor) { return dup(descriptor); }
void ReplaceDescriptor(int from, int to) { dup2(from, to); }
void CloseDescriptor(int descriptor) { close(descriptor); }
long Read(int descriptor, char* buffer, unsigned size) { return static_cast<long>(read(descriptor, buffer, size)); }
void SeekTo(int descriptor, long offset) { lseek(descriptor, offset, SEEK_SET); }
int Write(int descriptor, const char* text, unsigned size) { return static_cast<int>(write(descriptor, text, size)); }
int DescriptorOf(std::FILE* file) { return fileno(file); }
#endif

void FlushStandardOutput() {
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

OutputRedirect::OutputRedirect(int descriptor) : m_saved(descriptor < 0 ? -1 : (FlushStandardOutput(), DuplicateDescriptor(1))) {
    if (m_saved >= 0) ReplaceDescriptor(descriptor, 1);
}

OutputRedirect::~OutputRedirect() {
    FlushStandardOutput();
    if (m_saved < 0) return;
    ReplaceDescriptor(m_saved, 1);
    CloseDescriptor(m_saved);
}

bool OutputRedirect::WriteToOriginal(const std::string& text) const {
    if (m_saved < 0) return false;
    for (size_t at = 0; at < text.size();) {
        const int written = Write(m_saved, text.data() + at, static_cast<unsigned>(text.size() - at));
        if (written <= 0) break;
        at += static_cast<size_t>(written);
    }
    return true;
}

PluginOutput::PluginOutput() : m_file(std::tmpfile()), m_redirect(m_file == nullptr ? -1 : DescriptorOf(m_file)) {}

PluginOutput::~PluginOutput() {
    try {
        Drain(true);
    } catch (...) {  // out of memory while an exception unwinds: the rest of the output is lost
    }
    if (m_file != nullptr) std::fclose(m_file);
}

void PluginOutput::Print(const std::string& line) {
    Drain(false);
    if (!m_redirect.WriteToOriginal(line + "\n")) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
}

// Reads what arrived since the last time, leaving the shared offset at the
// file's end, where the next write lands.
void PluginOutput::Drain(bool all) {
    if (m_file == nullptr) return;
    FlushStandardOutput();
    const int descriptor = DescriptorOf(m_file);
    SeekTo(descriptor, m_read);
    char buffer[4096];
    for (long got; (got = Read(descriptor, buffer, sizeof buffer)) > 0;) {
        m_read += got;
        m_partial.append(buffer, static_cast<size_t>(got));
    }
    std::string marked;
    for (size_t end; (end = m_partial.find('\n')) != std::string::npos; m_partial.erase(0, end + 1)) {
        std::string line = m_partial.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        marked += "  | " + line + "\n";
    }
    if (all && !m_partial.empty()) marked += "  | " + m_partial + "\n";
    if (all) m_partial.clear();
    m_redirect.WriteToOriginal(marked);
}

}  // namespace demo
