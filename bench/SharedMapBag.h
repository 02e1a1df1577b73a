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

// A template over a copy number only so that the A/A copy of the floor calls
// code of its own (bench/Benchmarks.h): the library holds both copies.
template <int Copy>
class UIDATA_BENCH_SHARED_MAP_API SharedMapBagCopy {
public:
    SharedMapBagCopy();
    ~SharedMapBagCopy();

    SharedMapBagCopy(const SharedMapBagCopy&) = delete;
    SharedMapBagCopy& operator=(const SharedMapBagCopy&) = delete;

    void SetData(const std::string& key, const std::string& value);
    // The entry shares `value`'s data.
    void SetDataShared(const std::string& key, SharedMapBagCopy& value);

    // If `key` holds a bag, makes `out` share its data and returns true.
    bool GetDataShared(const std::string& key, SharedMapBagCopy& out) const;
    // The string under `key`; empty when the key is absent.
    std::string GetDataString(const std::string& key) const;

    struct Store;

private:
    std::shared_ptr<Store> m_store;
};

// Instantiated in the library only; on Windows the library's own
// instantiations are its exports, which a declaration may not name.
#if !defined(_WIN32) || !defined(UIDATA_BENCH_SHARED_MAP_BUILDING)
extern template class SharedMapBagCopy<0>;
extern template class SharedMapBagCopy<1>;
#endif

using SharedMapBag = SharedMapBagCopy<0>;

#endif
