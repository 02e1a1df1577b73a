#ifndef UIDATA_TESTS_HEADERS_FAULTY_H
#define UIDATA_TESTS_HEADERS_FAULTY_H

// A header that breaks each rule of check-public-headers.sh once, and keeps
// each once as the kit's headers do: the check's own test expects exactly
// the broken ones (expected.txt).

#include <string>

#include "norvane_base/NorvaneBaseApi.h"

struct Unpacked {
    char m_tag;
    int m_value;
};

NORVANE_BASE_LAYOUT_BEGIN

class NORVANE_BASE_API ExportedWithStandardMembers {
    std::string m_name;
#if defined(_MSC_VER)
#  pragma warning(push)
#  pragma warning(disable : 4251)
#endif
    std::string m_suppressed;
#if defined(_MSC_VER)
#  pragma warning(pop)
#endif
    std::string* m_pointer;
    std::string m_names[2];
};

struct Base {
    int m_value;
};

class NORVANE_BASE_API ExportedWithPlainBase : public Base {};

NORVANE_BASE_LAYOUT_END

#endif
