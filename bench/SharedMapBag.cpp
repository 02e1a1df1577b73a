/*
 * Each bag is a handle on a reference-counted ordered map: setters write through the handle and
 * getters look up without inserting, so handles on one store see each other's writes.
 */
#include "bench/SharedMapBag.h"

#include <map>

template <int Copy>
struct SharedMapBagCopy<Copy>::Store {
    struct Entry {
        std::string text;
        std::shared_ptr<Store> shared;
    };
    std::map<std::string, Entry> entries;

    const Entry* Find(const std::string& key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }
};

template <int Copy>
SharedMapBagCopy<Copy>::SharedMapBagCopy() : m_store(std::make_shared<Store>()) {}

template <int Copy>
SharedMapBagCopy<Copy>::~SharedMapBagCopy() = default;

template <int Copy>
void SharedMapBagCopy<Copy>::SetData(const std::string& key, const std::string& value) {
    // Creates the entry if the key is new; a bag already stored under it stays.
    m_store->entries[key].text = value;
}

template <int Copy>
void SharedMapBagCopy<Copy>::SetDataShared(const std::string& key, SharedMapBagCopy& value) {
    m_store->entries[key].shared = value.m_store;
}

template <int Copy>
bool SharedMapBagCopy<Copy>::GetDataShared(const std::string& key, SharedMapBagCopy& out) const {
    const typename Store::Entry* entry = m_store->Find(key);
    // A key set only through SetData has a null pointer here, so it fails like an absent key and
    // `out` keeps its store.
    if (entry == nullptr || entry->shared == nullptr) return false;
    out.m_store = entry->shared;
    return true;
}

template <int Copy>
std::string SharedMapBagCopy<Copy>::GetDataString(const std::string& key) const {
    const typename Store::Entry* entry = m_store->Find(key);
    return entry != nullptr ? entry->text : std::string();
}

// The member definitions are visible only here, so another copy number needs its own line.
template class SharedMapBagCopy<0>;
template class SharedMapBagCopy<1>;
