#ifndef UIDATA_BENCH_MADEONCE_H
#define UIDATA_BENCH_MADEONCE_H

// The inputs of the benchmarks (the values converted, the routing registries)
// are made once per process, before any benchmark runs, and shared by every
// contender, so that all of them work on the same memory. Made anew per
// benchmark, an input lands wherever the benchmarks before it left gaps in
// the heap: walking the same 100,000-element Json::Value then took from 1 to
// 12 ms, depending on what had run before.

#include <map>
#include <type_traits>

namespace bench {

// What `make()` gives for `key`, made on the first call and kept until the
// process ends; each call site (each type of `make`) keeps its own values.
template <typename Key, typename Make>
const auto& MadeOnce(const Key& key, Make make) {
    static std::map<Key, std::decay_t<decltype(make())>> made;
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, make()).first;
    return found->second;
}

}  // namespace bench

#endif
