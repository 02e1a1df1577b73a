#include "tools/uidata-host/OutputCapture.h"

#include <iostream>

#include "support/Descriptors.h"

namespace demo {
namespace {

void FlushStandardOutput() {
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

OutputRedirect::OutputRedirect(int descriptor)
    : m_saved(descriptor < 0 ? -1 : (FlushStandardOutput(), support::DuplicateDescriptor(1))) {
    if (m_saved >= 0) support::ReplaceDescriptor(descriptor, 1);
}

OutputRedirect::~OutputRedirect() {
    FlushStandardOutput();
    if (m_saved < 0) return;
    support::ReplaceDescriptor(m_saved, 1);
    support::CloseDescriptor(m_saved);
}

bool OutputRedirect::WriteToOriginal(const std::string& text) const {
    if (m_saved < 0) return false;
    for (size_t at = 0; at < text.size();) {
        const auto size = static_cast<unsigned>(text.size() - at);
        const int written = support::WriteDescriptor(m_saved, text.data() + at, size);
        if (written <= 0) break;
        at += static_cast<size_t>(written);
    }
    return true;
}

PluginOutput::PluginOutput() : m_file(std::tmpfile()), m_redirect(m_file == nullptr ? -1 : support::DescriptorOf(m_file)) {}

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
    const int descriptor = support::DescriptorOf(m_file);
    support::SeekDescriptor(descriptor, m_read);
    char buffer[4096];
    for (long got; (got = support::ReadDescriptor(descriptor, buffer, sizeof buffer)) > 0;) {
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
