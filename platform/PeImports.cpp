#include "platform/PeImports.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace platform {
namespace {

// Where the format keeps what the reader needs (PE/COFF, as documented):
// the DOS header's "MZ" and the offset of the "PE\0\0" signature, which the
// COFF header follows, then the optional header with the data directories
// (the import table's is the second), then the section table.
constexpr std::uint16_t kDosMagic = 0x5a4d;            // "MZ"
constexpr std::uint64_t kPeOffsetField = 0x3c;
constexpr std::uint32_t kPeSignature = 0x00004550;     // "PE\0\0"
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint64_t kSectionCountField = 2;        // in the COFF header
constexpr std::uint64_t kOptionalSizeField = 16;       // in the COFF header
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint64_t kPe32Directories = 96;          // in the optional header
constexpr std::uint64_t kPe32PlusDirectories = 112;
constexpr std::uint64_t kImportDirectory = 1;
constexpr std::uint64_t kDirectorySize = 8;             // RVA, size
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kDescriptorSize = 20;           // lookup table, time, forwarder, name, address table
constexpr std::uint64_t kHintSize = 2;                  // before the name of an import by name

// The part of a section that the file holds.
struct Section {
    std::uint64_t address;  // relative virtual address
    std::uint64_t size;     // bytes in the file
    std::uint64_t offset;   // in the file
};

// Reads a file at offsets that the file itself gives: any read that would
// leave the file fails.
class BoundedFile {
public:
    explicit BoundedFile(const std::string& path) : m_file(path, std::ios::binary) {
        if (!m_file) return;
        m_file.seekg(0, std::ios::end);
        const std::streamoff end = m_file.tellg();
        m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }

    bool Read(std::uint64_t offset, unsigned char* bytes, std::size_t count) {
        if (offset > m_size || count > m_size - offset) return false;
        m_file.clear();
        m_file.seekg(static_cast<std::streamoff>(offset));
        m_file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
        return m_file.gcount() == static_cast<std::streamsize>(count);
    }

    // The little-endian number of `width` bytes (at most 8) at `offset`.
    bool Number(std::uint64_t offset, std::size_t width, std::uint64_t& value) {
        unsigned char bytes[8];
        if (!Read(offset, bytes, width)) return false;
        value = 0;
        for (std::size_t i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
        return true;
    }

    // The zero-terminated text at `offset`, of at most kMaxPeNameBytes.
    bool Text(std::uint64_t offset, std::string& text) {
        text.clear();
        unsigned char chunk[64];
        while (offset < m_size) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, m_size - offset));
            if (!Read(offset, chunk, count)) return false;
            const std::size_t length = static_cast<std::size_t>(std::find(chunk, chunk + count, 0) - chunk);
            text.append(reinterpret_cast<const char*>(chunk), length);
            if (text.size() > kMaxPeNameBytes) return false;
            if (length < count) return true;
            offset += count;
        }
        return false;  // no zero byte before the file's end
    }

private:
    std::ifstream m_file;
    std::uint64_t m_size = 0;
};

class ImportReader {
public:
    explicit ImportReader(const std::string& path) : m_file(path) {}

    bool Read(std::vector<PeImport>& imports) {
        std::uint64_t importTable = 0;
        if (!ReadHeaders(importTable)) return false;
        if (importTable == 0) return true;  // a module that imports nothing
        for (std::uint64_t i = 0; i <= kMaxPeImportDlls; ++i) {
            std::uint64_t lookup = 0, name = 0, addresses = 0;
            const std::uint64_t descriptor = importTable + i * kDescriptorSize;
            if (!Field(descriptor, 4, lookup) || !Field(descriptor + 12, 4, name) ||
                !Field(descriptor + 16, 4, addresses))
                return false;
            if (name == 0 && addresses == 0) return true;  // the table's end
            if (i == kMaxPeImportDlls) return false;
            PeImport import;
            if (!TextAt(name, import.dll) || !ReadNames(lookup != 0 ? lookup : addresses, import.names))
                return false;
            imports.push_back(import);
        }
        return false;
    }

private:
    // Finds the sections and the import table's address (0: none).
    bool ReadHeaders(std::uint64_t& importTable) {
        std::uint64_t magic = 0, pe = 0, signature = 0, sectionCount = 0, optionalSize = 0, optionalMagic = 0;
        if (!m_file.Number(0, 2, magic) || magic != kDosMagic || !m_file.Number(kPeOffsetField, 4, pe) ||
            !m_file.Number(pe, 4, signature) || signature != kPeSignature)
            return false;
        const std::uint64_t coff = pe + 4;
        const std::uint64_t optional = coff + kCoffHeaderSize;
        if (!m_file.Number(coff + kSectionCountField, 2, sectionCount) ||
            !m_file.Number(coff + kOptionalSizeField, 2, optionalSize) || !m_file.Number(optional, 2, optionalMagic))
            return false;
        if (optionalMagic != kPe32Magic && optionalMagic != kPe32PlusMagic) return false;
        m_thunkSize = optionalMagic == kPe32Magic ? 4 : 8;
        const std::uint64_t directories = optionalMagic == kPe32Magic ? kPe32Directories : kPe32PlusDirectories;
        // The count of data directories is the optional header's field before them.
        std::uint64_t directoryCount = 0;
        if (!m_file.Number(optional + directories - 4, 4, directoryCount)) return false;
        if (directoryCount <= kImportDirectory ||
            optionalSize < directories + (kImportDirectory + 1) * kDirectorySize)
            return false;
        if (!m_file.Number(optional + directories + kImportDirectory * kDirectorySize, 4, importTable)) return false;
        if (sectionCount == 0 || sectionCount > kMaxPeSections) return false;
        for (std::uint64_t i = 0; i < sectionCount; ++i) {
            const std::uint64_t header = optional + optionalSize + i * kSectionHeaderSize;
            Section section{};
            if (!m_file.Number(header + 12, 4, section.address) || !m_file.Number(header + 16, 4, section.size) ||
                !m_file.Number(header + 20, 4, section.offset))
                return false;
            m_sections.push_back(section);
        }
        return true;
    }

    // The file offset of the relative virtual address `address`, when a
    // section holds it in the file.
    bool Offset(std::uint64_t address, std::uint64_t& offset) const {
        for (const Section& section : m_sections)
            if (address >= section.address && address - section.address < section.size) {
                offset = section.offset + (address - section.address);
                return true;
            }
        return false;
    }

    bool Field(std::uint64_t address, std::size_t width, std::uint64_t& value) {
        std::uint64_t offset = 0;
        return Offset(address, offset) && m_file.Number(offset, width, value);
    }

    bool TextAt(std::uint64_t address, std::string& text) {
        std::uint64_t offset = 0;
        return Offset(address, offset) && m_file.Text(offset, text);
    }

    // The names of the lookup table at `table`, up to its zero entry.
    bool ReadNames(std::uint64_t table, std::vector<std::string>& names) {
        const std::uint64_t byOrdinal = std::uint64_t{1} << (m_thunkSize * 8 - 1);
        for (std::uint64_t entry = table;; entry += m_thunkSize) {
            std::uint64_t thunk = 0;
            if (!Field(entry, m_thunkSize, thunk)) return false;
            if (thunk == 0) return true;
            if (++m_entries > kMaxPeImportEntries) return false;
            if ((thunk & byOrdinal) != 0) continue;
            std::string name;
            if (!TextAt((thunk & 0x7fffffff) + kHintSize, name)) return false;
            names.push_back(name);
        }
    }

    BoundedFile m_file;
    std::vector<Section> m_sections;
    std::size_t m_thunkSize = 4;
    std::size_t m_entries = 0;  // imports read, of all DLLs
};

}  // namespace

bool ReadPeImports(const std::string& path, std::vector<PeImport>& imports) {
    imports.clear();
    ImportReader reader(path);
    if (reader.Read(imports)) return true;
    imports.clear();
    return false;
}

}  // namespace platform
