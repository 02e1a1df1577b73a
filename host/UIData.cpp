#include "host/UIData.h"

#include <map>
#include <variant>

struct CUIData::Store {
    using Value = std::variant<std::string, bool, std::shared_ptr<Store>>;
    // std::less<> lets lookups take the caller's key without building a string.
    std::map<std::string, Value, std::less<>> entries;

    // A key that already holds a value of the same kind is assigned in place,
    // so that a string keeps the room it has. try_emplace leaves `value`
    // untouched when the key exists, so it can be forwarded a second time.
    template <typename T>
    void Set(const std::string& key, T&& value) {
        const auto [it, inserted] = entries.try_emplace(key, std::forward<T>(value));
        if (!inserted) it->second = std::forward<T>(value);
    }

    template <typename T>
    const T* Find(const std::string& key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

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
