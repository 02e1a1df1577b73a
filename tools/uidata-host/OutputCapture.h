#ifndef UIDATA_TOOLS_UIDATA_HOST_OUTPUTCAPTURE_H
#define UIDATA_TOOLS_UIDATA_HOST_OUTPUTCAPTURE_H

// Where what plug-ins print on standard output goes while uidata-host runs them.

#include <cstdio>
#include <string>

namespace demo {

// While it lives, standard output (descriptor 1) goes to `descriptor`.
class OutputRedirect {
public:
    explicit OutputRedirect(int descriptor);
    ~OutputRedirect();
    OutputRedirect(const OutputRedirect&) = delete;
    OutputRedirect& operator=(const OutputRedirect&) = delete;

    // Writes `text` where standard output went before; false if it could not be redirected.
    bool WriteToOriginal(const std::string& text) const;

private:
    int m_saved;
};

// While it lives, what anyone prints on standard output is held back in an
// anonymous temporary file. Print puts it into the trace, each line marked
// "  | " as a plug-in's own, and then one line of uidata-host's own; the
// rest comes when it ends.
class PluginOutput {
public:
    PluginOutput();
    ~PluginOutput();
    PluginOutput(const PluginOutput&) = delete;
    PluginOutput& operator=(const PluginOutput&) = delete;

    void Print(const std::string& line);

private:
    void Drain(bool all);

    std::FILE* m_file;
    OutputRedirect m_redirect;
    long m_read = 0;
    std::string m_partial;  // a line not ended yet
};

}  // namespace demo

#endif
