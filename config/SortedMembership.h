#ifndef UIDATA_CONFIG_SORTEDMEMBERSHIP_H
#define UIDATA_CONFIG_SORTEDMEMBERSHIP_H

// Internal to the configuration loaders (and the benchmarks' floor of them):
// membership in a map with string keys for names asked in ascending order,
// as the loaders visit a list's members. One walk along the map serves all
// the names, instead of a search per name.

#include <string>

namespace config {

template <typename Map>
class SortedMembership {
public:
    // `map` must outlive this object and stay unchanged while it is asked.
    explicit SortedMembership(const Map& map) : m_next(map.begin()), m_end(map.end()) {}

    // Whether `name` is a key; each name asked must not sort before the last.
    bool Contains(const std::string& name) {
        while (m_next != m_end && m_next->first < name) ++m_next;
        return m_next != m_end && m_next->first == name;
    }

private:
    typename Map::const_iterator m_next;
    typename Map::const_iterator m_end;
};

}  // namespace config

#endif
