#ifndef UIDATA_BENCH_SHAREDMAPBAG_H
#define UIDATA_BENCH_SHAREDMAPBAG_H

// SharedMapBag: the floor of the CUIData benchmarks, the least a bag with
// CUIData's data model does. Its data is a map behind one shared pointer, as
// a bag's is, and two handles share it the same way; a key holds a string
// and a shared bag side by side, so no call looks at a value's kind. It lives
// in a shared library of its own (uidata_bench_shared_map), so that every call
// crosses a library boundary, as a call into the host's base library does.
//
// Not thread-safe, like CUIData.

#include <memory>
#include <string>

#if !defined(_WIN32)
#define UIDATA_BENCH_SHARED_MAP_API __attribute__((visibility("default")))
#elif defined(UIDATA_BENCH_SHARED_MAP_BUILDING)
#define UIDATA_BENCH_SHARED_MAP_API __declspec(dllexport)
#else
#define UIDATA_BENCH_SHARED_MAP_API __declspec(dllimport)
#endif

class UIDATA_BENCH_SHARED_MAP_API SharedMapBag {
public:
    SharedMapBag();
    ~SharedMapBag();

    SharedMapBag(const SharedMapBag&) = delete;
    SharedMapBag& operator=(const SharedMapBag&) = delete;

    void SetData(const std::string& key, const std::string& value);
    // The entry shares `value`'s data.
    void SetDataShared(const std::string& key, SharedMapBag& value);

    // If `key` holds a bag, makes `out` share its data and returns true.
    bool GetDataShared(const std::string& key, SharedMapBag& out) const;
    // The string under `key`; empty when the key is absent.
    std::string GetDataString(const std::string& key) const;

    struct Store;

private:
    std::shared_ptr<Store> m_store;
};

#endif
