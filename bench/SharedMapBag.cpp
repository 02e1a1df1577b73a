/*
 * Keeps the bag's data in a string-keyed map behind a shared pointer. Writes create the entry on
 * demand, reads go through one lookup that leaves the map unchanged, and handing over a bag copies
 * just the pointer, so both handles then see each other's changes.
 */
#include "bench/SharedMapBag.h"

#include <map>

struct SharedMapBag::Store {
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

SharedMapBag::SharedMapBag() : m_store(std::make_shared<Store>()) {}

SharedMapBag::~SharedMapBag() = default;

void SharedMapBag::SetData(const std::string& key, const std::string& value) { m_store->entries[key].text = value; }

void SharedMapBag::SetDataShared(const std::string& key, SharedMapBag& value) {
    m_store->entries[key].shared = value.m_store;
}

bool SharedMapBag::GetDataShared(const std::string& key, SharedMapBag& out) const {
    const Store::Entry* entry = m_store->Find(key);
    if (entry == nullptr || entry->shared == nullptr) return false;
    // Rebinds `out`; its former data goes away unless another handle or entry shares it.
    out.m_store = entry->shared;
    return true;
}

std::string SharedMapBag::GetDataString(const std::string& key) const {
    const Store::Entry* entry = m_store->Find(key);
    return entry != nullptr ? entry->text : std::string();
}
