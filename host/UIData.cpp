#include "norvane_base/UIData.h"

#include <map>
#include <set>
#include <variant>

struct CUIData::Store {
    using Value = std::variant<std::string, bool, std::shared_ptr<Store>>;
    // std::less<> lets lookups take the caller's key without building a string.
    std::map<std::string, Value, std::less<>> entries;

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    // Whether `store` is this data or stands anywhere among the bags it holds.
    bool Reaches(const Store* store) const;
    // Moves the bags that only this data holds to `orphans`.
    void ReleaseOrphans(std::vector<std::shared_ptr<Store>>& orphans);

    // A key that already holds a value of the same kind is assigned in place,
    // so that a string keeps the room it has. That is the common call (a
    // request's bag is written over key by key), so it does the lookup and
    // the assignment only: try_emplace would run the code that builds a new
    // entry, with its set-up for unwinding, on every call.
    template <typename T>
    void Set(const std::string& key, T&& value) {
        const auto it = entries.lower_bound(key);
        if (it == entries.end() || entries.key_comp()(key, it->first)) {
            entries.emplace_hint(it, key, std::forward<T>(value));
        } else if (auto* same = std::get_if<std::decay_t<T>>(&it->second)) {
            *same = std::forward<T>(value);
        } else {
            it->second = std::forward<T>(value);
        }
    }

    template <typename T>
    const T* Find(const std::string& key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

// Bags nest without a bound (a chain of a million is a few lines of code), so
// neither walk recurses: each keeps its own list of the bags still to visit.
CUIData::Store::~Store() {
    std::vector<std::shared_ptr<Store>> orphans;
    ReleaseOrphans(orphans);
    while (!orphans.empty()) {
        const std::shared_ptr<Store> orphan = std::move(orphans.back());
        orphans.pop_back();
        orphan->ReleaseOrphans(orphans);  // so that its destruction goes no deeper
    }
}

void CUIData::Store::ReleaseOrphans(std::vector<std::shared_ptr<Store>>& orphans) {
    for (auto& entry : entries) {
        auto* shared = std::get_if<std::shared_ptr<Store>>(&entry.second);
        if (shared != nullptr && shared->use_count() == 1) orphans.push_back(std::move(*shared));
    }
}

bool CUIData::Store::Reaches(const Store* store) const {
    std::vector<const Store*> pending{this};
    std::set<const Store*> visited;
    while (!pending.empty()) {
        const Store* next = pending.back();
        pending.pop_back();
        if (next == store) return true;
        if (!visited.insert(next).second) continue;  // shared twice: seen already
        for (const auto& entry : next->entries)
            if (const auto* shared = std::get_if<std::shared_ptr<Store>>(&entry.second)) pending.push_back(shared->get());
    }
    return false;
}

CUIData::CUIData() : m_store(std::make_shared<Store>()) {}

CUIData::~CUIData() = default;

void CUIData::SetData(const std::string& key, const std::string& value) {
    m_store->Set(key, value);
}

void CUIData::SetData(const std::string& key, const char* value) {
    m_store->Set(key, std::string(value != nullptr ? value : ""));
}

void CUIData::SetData(const std::string& key, bool value) {
    m_store->Set(key, value);
}

void CUIData::SetDataShared(const std::string& key, CUIData& value) {
    // A bag inside itself would keep itself alive for good. Only data that
    // something else holds can be among the bags `value` holds.
    if (value.m_store == m_store || (m_store.use_count() > 1 && value.m_store->Reaches(m_store.get()))) return;
    m_store->Set(key, value.m_store);
}

bool CUIData::GetDataShared(const std::string& key, CUIData& out) const {
    const auto* shared = m_store->Find<std::shared_ptr<Store>>(key);
    if (shared == nullptr) return false;
    out.m_store = *shared;
    return true;
}

std::string CUIData::GetDataString(const std::string& key) const {
    const auto* text = m_store->Find<std::string>(key);
    return text != nullptr ? *text : std::string();
}

bool CUIData::GetDataBool(const std::string& key, bool& value) const {
    const auto* flag = m_store->Find<bool>(key);
    if (flag == nullptr) return false;
    value = *flag;
    return true;
}

std::vector<std::string> CUIData::GetKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_store->entries.size());
    for (const auto& entry : m_store->entries) keys.push_back(entry.first);
    return keys;
}
