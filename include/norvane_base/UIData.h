#ifndef NORVANE_BASE_UIDATA_H
#define NORVANE_BASE_UIDATA_H

// CUIData: the host's key/value bag. Keys are strings; a value is a string, a
// bool, or another bag stored shared.
//
// A bag is a handle on reference-counted data. SetDataShared and GetDataShared
// make two handles share one data, never copying it: a write through either
// handle is seen through the other, and the data lives until its last handle is
// destroyed. Bags are not copyable; sharing is always explicit. Bags may nest
// to any depth: neither sharing nor destroying recurses.
//
// Not thread-safe: a bag and every bag sharing its data belong to one thread at
// a time.

#include <memory>
#include <string>
#include <vector>

#include "norvane_base/NorvaneBaseApi.h"

NORVANE_BASE_LAYOUT_BEGIN

class NORVANE_BASE_API CUIData {
public:
    CUIData();
    virtual ~CUIData();

    CUIData(const CUIData&) = delete;
    CUIData& operator=(const CUIData&) = delete;

    // Store a value under `key`, replacing whatever the key held.
    void SetData(const std::string& key, const std::string& value);
    void SetData(const std::string& key, const char* value);  // null stores ""
    void SetData(const std::string& key, bool value);
    // The entry shares `value`'s data; later writes through `value` show here.
    // Refused, changing nothing, when `value` shares this bag's data or holds
    // it at any depth: the bag would hold itself and never be freed.
    void SetDataShared(const std::string& key, CUIData& value);

    // If `key` holds a bag, makes `out` share that bag's data (dropping what
    // `out` shared before) and returns true; otherwise returns false and leaves
    // `out` as it was.
    bool GetDataShared(const std::string& key, CUIData& out) const;
    // The string under `key`; empty when the key is absent or holds no string.
    std::string GetDataString(const std::string& key) const;
    // If `key` holds a bool, stores it in `value` and returns true.
    bool GetDataBool(const std::string& key, bool& value) const;

    // The keys, in ascending byte order.
    std::vector<std::string> GetKeys() const;

    struct Store;  // the shared data; defined by the library

private:
    // cl.exe wants every member of an exported class to be exported too
    // (C4251). This one is private: only the library's own code touches it,
    // and a module that shares bags with the library is built with the same
    // compiler and C++ library as the library (one kit per C++ ABI) anyway.
#if defined(_MSC_VER)
#  pragma warning(push)
#  pragma warning(disable : 4251)
#endif
    std::shared_ptr<Store> m_store;
#if defined(_MSC_VER)
#  pragma warning(pop)
#endif
};

NORVANE_BASE_LAYOUT_END

#endif
