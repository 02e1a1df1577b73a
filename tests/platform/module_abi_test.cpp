// Reading a module file's import table, and the C++ ABI it shows: files
// laid out here as a linker lays out a small module, each with one fault of
// the kind a damaged or hostile file has, the modules of this build as its
// linker made them, and the sentence that names a module of the other
// Windows ABI.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ModuleAbi.h"
#include "platform/PeImports.h"
#include "tests/support/ForeignAbi.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::CxxAbi;
using platform::PeImport;
using testing::ElementsAre;
using testing::IsEmpty;

// Where LaidOut puts things: the headers, then one section at file offset
// 0x200 and address 0x1000 with the import descriptors, the lookup tables,
// the hint/name entries and the DLL names, in that order.
constexpr std::uint32_t kPeHeader = 0x40;
constexpr std::uint32_t kOptionalHeader = kPeHeader + 24;
constexpr std::uint32_t kSectionFile = 0x200;
constexpr std::uint32_t kSectionAddress = 0x1000;

struct Layout {
    std::string bytes;
    std::uint32_t sectionTable = 0;   // file offset of the section header
    std::uint32_t descriptors = 0;    // file offset of the import descriptors
    std::uint32_t firstLookup = 0;    // file offset of the first lookup table
    std::uint32_t firstName = 0;      // file offset of the first DLL name
};

void Put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
    if (bytes.size() < at + width) bytes.resize(at + width, '\0');
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A module that imports `imports`; an import name "#N" is ordinal N.
Layout LaidOut(const std::vector<PeImport>& imports, bool wide = false) {
    Layout layout;
    std::string& file = layout.bytes;
    const std::size_t thunk = wide ? 8 : 4;
    const std::uint32_t optionalSize = wide ? 240 : 224;
    Put(file, 0, 0x5a4d, 2);
    Put(file, 0x3c, kPeHeader, 4);
    Put(file, kPeHeader, 0x00004550, 4);
    Put(file, kPeHeader + 4, wide ? 0x8664 : 0x14c, 2);
    Put(file, kPeHeader + 6, 1, 2);
    Put(file, kPeHeader + 20, optionalSize, 2);
    Put(file, kOptionalHeader, wide ? 0x20b : 0x10b, 2);
    const std::uint32_t directories = kOptionalHeader + (wide ? 112 : 96);
    Put(file, directories - 4, 16, 4);
    layout.sectionTable = kOptionalHeader + optionalSize;

    // The section's content, addressed from kSectionAddress.
    std::string section;
    std::size_t at = (imports.size() + 1) * 20;
    std::vector<std::size_t> lookups, names;
    for (const PeImport& import : imports) {
        lookups.push_back(at);
        at += (import.names.size() + 1) * thunk;
    }
    for (const PeImport& import : imports)
        for (const std::string& name : import.names) {
            names.push_back(at);
            if (name[0] != '#') at += 2 + name.size() + 1;
        }
    std::vector<std::size_t> dlls;
    for (const PeImport& import : imports) {
        dlls.push_back(at);
        at += import.dll.size() + 1;
    }
    section.assign(at, '\0');
    std::size_t nameIndex = 0;
    for (std::size_t i = 0; i < imports.size(); ++i) {
        Put(section, i * 20, kSectionAddress + lookups[i], 4);
        Put(section, i * 20 + 12, kSectionAddress + dlls[i], 4);
        Put(section, i * 20 + 16, kSectionAddress + lookups[i], 4);
        for (std::size_t j = 0; j < imports[i].names.size(); ++j, ++nameIndex) {
            const std::string& name = imports[i].names[j];
            const std::uint64_t byOrdinal = std::uint64_t{1} << (thunk * 8 - 1);
            const std::uint64_t entry =
                name[0] == '#' ? byOrdinal | std::stoul(name.substr(1)) : kSectionAddress + names[nameIndex];
            Put(section, lookups[i] + j * thunk, entry, thunk);
            if (name[0] != '#') section.replace(names[nameIndex] + 2, name.size(), name);  // after a zero hint
        }
        section.replace(dlls[i], imports[i].dll.size(), imports[i].dll);
    }

    Put(file, directories + 8, imports.empty() ? 0 : kSectionAddress, 4);
    Put(file, directories + 12, (imports.size() + 1) * 20, 4);
    Put(file, layout.sectionTable + 8, section.size(), 4);
    Put(file, layout.sectionTable + 12, kSectionAddress, 4);
    Put(file, layout.sectionTable + 16, section.size(), 4);
    Put(file, layout.sectionTable + 20, kSectionFile, 4);
    file.resize(kSectionFile, '\0');
    file += section;
    layout.descriptors = kSectionFile;
    layout.firstLookup = kSectionFile + static_cast<std::uint32_t>(lookups.empty() ? 0 : lookups[0]);
    layout.firstName = kSectionFile + static_cast<std::uint32_t>(dlls.empty() ? 0 : dlls[0]);
    return layout;
}

const std::vector<PeImport> kImports = {
    {"norvane_base.dll", {"??0CUIData@@QAE@XZ", "#7", "??1CUIData@@UAE@XZ"}},
    {"KERNEL32.dll", {"LoadLibraryA"}},
    {"vcruntime140.dll", {}},
};

class ModuleFile : public testing::Test {
protected:
    // Reads `bytes` as a module file; the imports, or false.
    bool Read(const std::string& bytes, std::vector<PeImport>& imports) {
        testsupport::WriteFile(path, bytes);
        return platform::ReadPeImports(path, imports);
    }

    testsupport::TempDirectory directory;
    const std::string path = testsupport::JoinPath(directory.Path(), "module.dll");
};

TEST_F(ModuleFile, ReadsEachDllAndItsNamesInTableOrder) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        std::vector<PeImport> imports;
        ASSERT_TRUE(Read(LaidOut(kImports, wide).bytes, imports));
        ASSERT_EQ(imports.size(), 3u);
        EXPECT_EQ(imports[0].dll, "norvane_base.dll");
        EXPECT_THAT(imports[0].names, ElementsAre("??0CUIData@@QAE@XZ", "??1CUIData@@UAE@XZ"));  // not the ordinal
        EXPECT_EQ(imports[1].dll, "KERNEL32.dll");
        EXPECT_THAT(imports[1].names, ElementsAre("LoadLibraryA"));
        EXPECT_EQ(imports[2].dll, "vcruntime140.dll");
        EXPECT_THAT(imports[2].names, IsEmpty());
    }
}

TEST_F(ModuleFile, AModuleWithoutImportsHasNone) {
    std::vector<PeImport> imports{{"stale.dll", {}}};
    ASSERT_TRUE(Read(LaidOut({}).bytes, imports));
    EXPECT_THAT(imports, IsEmpty());
}

struct Fault {
    const char* name;
    std::function<void(Layout&)> make;
};

// Each fault must make the whole file unreadable, never a crash, a hang or a
// read outside the file.
const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"empty file", [](Layout& l) { l.bytes.clear(); }},
        {"no MZ", [](Layout& l) { l.bytes[0] = 'Z'; }},
        {"PE header beyond the end", [](Layout& l) { Put(l.bytes, 0x3c, 0x7fffffff, 4); }},
        {"PE header offset at the top of the range", [](Layout& l) { Put(l.bytes, 0x3c, 0xffffffff, 4); }},
        {"no PE signature", [](Layout& l) { l.bytes[kPeHeader + 1] = 'X'; }},
        {"unknown optional header", [](Layout& l) { Put(l.bytes, kOptionalHeader, 0x107, 2); }},
        {"no import directory", [](Layout& l) { Put(l.bytes, kOptionalHeader + 92, 1, 4); }},
        {"optional header too small for it", [](Layout& l) { Put(l.bytes, kPeHeader + 20, 100, 2); }},
        {"no section", [](Layout& l) { Put(l.bytes, kPeHeader + 6, 0, 2); }},
        {"more sections than the format allows", [](Layout& l) {
             Put(l.bytes, kPeHeader + 6, 97, 2);
             l.bytes.resize(l.sectionTable + 97 * 40, '\0');  // the first still maps the import table
         }},
        {"section table beyond the end", [](Layout& l) { Put(l.bytes, kPeHeader + 6, 96, 2); }},
        {"import table in no section", [](Layout& l) { Put(l.bytes, kOptionalHeader + 104, 0x9000, 4); }},
        {"section raw data beyond the end", [](Layout& l) { Put(l.bytes, l.sectionTable + 20, 0xfffff000, 4); }},
        {"garbage where the descriptors should end", [](Layout& l) {
             for (std::size_t at = l.descriptors + 3 * 20; at < l.firstLookup; ++at) l.bytes[at] = 'x';
         }},
        {"descriptors that run off the section", [](Layout& l) {
             Put(l.bytes, kOptionalHeader + 104, kSectionAddress + (l.bytes.size() - kSectionFile) - 8, 4);
         }},
        {"DLL name out of the section", [](Layout& l) { Put(l.bytes, l.descriptors + 12, 0x7000, 4); }},
        {"DLL name without its zero byte", [](Layout& l) { l.bytes.back() = 'x'; }},
        {"import name beyond the end", [](Layout& l) { Put(l.bytes, l.firstLookup, 0x00ffffff, 4); }},
        {"lookup table without an end", [](Layout& l) {
             // The first DLL's table moved onto ordinal entries that fill the rest of the file.
             Put(l.bytes, l.descriptors, kSectionAddress + (l.firstName - kSectionFile), 4);
             for (std::size_t at = l.firstName; at + 4 <= l.bytes.size(); at += 4) Put(l.bytes, at, 0x80000001, 4);
         }},
    };
    return faults;
}

TEST_F(ModuleFile, AFaultyFileIsRefusedWhole) {
    for (const Fault& fault : Faults()) {
        SCOPED_TRACE(fault.name);
        Layout layout = LaidOut(kImports);
        fault.make(layout);
        std::vector<PeImport> imports{{"stale.dll", {}}};
        EXPECT_FALSE(Read(layout.bytes, imports));
        EXPECT_THAT(imports, IsEmpty());
    }
}

// The last byte of the file is the last DLL name's zero: cut anywhere, the
// file lacks something that its headers point to.
TEST_F(ModuleFile, EveryTruncationIsRefused) {
    const std::string whole = LaidOut(kImports).bytes;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::vector<PeImport> imports;
        EXPECT_FALSE(Read(whole.substr(0, size), imports)) << "cut at " << size;
    }
}

TEST_F(ModuleFile, TheBoundsHoldAgainstTablesTooLongForAnyModule) {
    std::vector<PeImport> imports;
    EXPECT_TRUE(Read(LaidOut(std::vector<PeImport>(platform::kMaxPeImportDlls, {"a.dll", {}})).bytes, imports));
    EXPECT_FALSE(Read(LaidOut(std::vector<PeImport>(platform::kMaxPeImportDlls + 1, {"a.dll", {}})).bytes, imports));
    EXPECT_TRUE(Read(LaidOut({{"a.dll", std::vector<std::string>(platform::kMaxPeImportEntries, "#1")}}).bytes,
                     imports));
    EXPECT_FALSE(Read(LaidOut({{"a.dll", std::vector<std::string>(platform::kMaxPeImportEntries + 1, "#1")}}).bytes,
                      imports));
    EXPECT_FALSE(Read(LaidOut({{std::string(platform::kMaxPeNameBytes + 1, 'a'), {}}}).bytes, imports));
    EXPECT_TRUE(Read(LaidOut({{std::string(platform::kMaxPeNameBytes, 'a'), {}}}).bytes, imports));
}

TEST_F(ModuleFile, AFileThatIsNoModuleIsNone) {
    std::vector<PeImport> imports;
    EXPECT_FALSE(platform::ReadPeImports(testsupport::JoinPath(directory.Path(), "absent.dll"), imports));
    EXPECT_FALSE(platform::ReadPeImports(directory.Path(), imports));  // a folder
    EXPECT_FALSE(Read("function GetDefaultPlugins() return {} end\n", imports));
}

// The build's own module, as its linker made it: on Windows it imports
// norvane_base's names in the build's own mangling; elsewhere it is no PE.
TEST(BuiltModule, ShowsTheBuildsOwnAbi) {
    const std::string module = testsupport::BuiltModule("uidata_plugin");
    std::vector<PeImport> imports;
#if defined(_WIN32)
    ASSERT_TRUE(platform::ReadPeImports(module, imports));
    bool norvaneBase = false;
    for (const PeImport& import : imports) norvaneBase = norvaneBase || import.dll == "norvane_base.dll";
    EXPECT_TRUE(norvaneBase);
    EXPECT_EQ(platform::ModuleFileAbi(module), platform::BuildAbi());
    EXPECT_EQ(platform::ForeignAbiReason(module), "");
#else
    EXPECT_FALSE(platform::ReadPeImports(module, imports));
    EXPECT_EQ(platform::ModuleFileAbi(module), CxxAbi::kUnknown);
#endif
}

struct AbiCase {
    const char* name;
    std::vector<PeImport> imports;
    CxxAbi abi;
};

TEST(ImportsAbi, TheRuntimesDllsAndNorvaneBasesManglingTell) {
    const std::string microsoftName = "?GetDataString@CUIData@@QBE?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@ABV23@@Z";
    const std::string itaniumName = "_ZNK7CUIData13GetDataStringERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
    const std::vector<AbiCase> cases = {
        {"Visual C++'s library", {{"KERNEL32.dll", {}}, {"MSVCP140.dll", {}}}, CxxAbi::kMicrosoft},
        {"Visual C++'s runtime", {{"vcruntime140.dll", {}}}, CxxAbi::kMicrosoft},
        {"its x64 part", {{"VCRUNTIME140_1.dll", {}}}, CxxAbi::kMicrosoft},
        {"g++'s library", {{"libstdc++-6.dll", {}}}, CxxAbi::kMinGW},
        {"g++'s support library", {{"libgcc_s_dw2-1.dll", {}}}, CxxAbi::kMinGW},
        {"of the seh variant", {{"LIBGCC_S_SEH-1.DLL", {}}}, CxxAbi::kMinGW},
        {"norvane_base in Microsoft's mangling", {{"norvane_base.dll", {microsoftName}}}, CxxAbi::kMicrosoft},
        {"norvane_base in the Itanium mangling", {{"NORVANE_BASE.DLL", {itaniumName}}}, CxxAbi::kMinGW},
        {"only the C runtimes", {{"msvcrt.dll", {}}, {"ucrtbase.dll", {}}, {"KERNEL32.dll", {}}}, CxxAbi::kUnknown},
        {"C++ names of another DLL", {{"other.dll", {itaniumName}}}, CxxAbi::kUnknown},
        {"C names of norvane_base", {{"norvane_base.dll", {"create"}}}, CxxAbi::kUnknown},
        {"both runtimes", {{"msvcp140.dll", {}}, {"libstdc++-6.dll", {}}}, CxxAbi::kUnknown},
        {"a runtime and the other mangling", {{"vcruntime140.dll", {}}, {"norvane_base.dll", {itaniumName}}},
         CxxAbi::kUnknown},
        {"nothing", {}, CxxAbi::kUnknown},
    };
    for (const AbiCase& abiCase : cases) {
        SCOPED_TRACE(abiCase.name);
        EXPECT_EQ(platform::ImportsAbi(abiCase.imports), abiCase.abi);
    }
}

// What a host says of a module of each ABI: only a Windows host of the other
// ABI says anything.
TEST_F(ModuleFile, TheOtherWindowsAbiIsNamedWithTheKitToUse) {
    const std::string microsoft = LaidOut({{"vcruntime140.dll", {}}}).bytes;
    const std::string mingw = LaidOut({{"libstdc++-6.dll", {}}}).bytes;
    const std::string neither = LaidOut({{"KERNEL32.dll", {}}}).bytes;
    std::vector<PeImport> unused;
    std::string expected[3];
#if defined(_MSC_VER)
    expected[1] = UIDATA_TEST_OTHER_ABI;
#elif defined(__MINGW32__)
    expected[0] = UIDATA_TEST_OTHER_ABI;
#endif
    const std::string* files[3] = {&microsoft, &mingw, &neither};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Read(*files[i], unused));
        EXPECT_EQ(platform::ForeignAbiReason(path), expected[i]) << "file " << i;
    }
}

}  // namespace
