// Id_Set: the element ids a start-code parser expects next. A few to a few hundred
// ids, replaced at almost every header of the stream and looked up at every element:
// a sorted vector keeps its space across the replacements, where a tree set would
// allocate a node per id each time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace QuorvintaLib {

class Id_Set {
public:
    Id_Set() = default;
    Id_Set(std::initializer_list<std::uint64_t> ids) { insert(ids); }

    Id_Set& operator=(std::initializer_list<std::uint64_t> ids)
    {
        Ids.clear();
        insert(ids);
        return *this;
    }

    void clear() { Ids.clear(); }
    bool empty() const { return Ids.empty(); }
    std::size_t size() const { return Ids.size(); }

    void insert(std::uint64_t id)
    {
        // Ranges of ids come in ascending order: most inserts append.
        if (Ids.empty() || Ids.back() < id) {
            Ids.push_back(id);
            return;
        }
        const auto at = std::lower_bound(Ids.begin(), Ids.end(), id);
        if (*at != id)
            Ids.insert(at, id);
    }

    void insert(std::initializer_list<std::uint64_t> ids)
    {
        for (const std::uint64_t id : ids)
            insert(id);
    }

    std::size_t count(std::uint64_t id) const { return std::binary_search(Ids.begin(), Ids.end(), id) ? 1 : 0; }

private:
    std::vector<std::uint64_t> Ids; // sorted, no repeats
};

} // namespace QuorvintaLib
