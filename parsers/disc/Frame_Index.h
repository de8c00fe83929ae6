// The frame index of a file: one Frame_Index_Stream per stream id, iterated in ascending
// unsigned id. The id with all bits set stands for a stream without id (a parser's own
// single-stream index), so it sorts last.
#pragma once

#include <cstdint>
#include <map>

#include "framework/Frame_Index.h"

namespace QuorvintaLib {

class Frame_Index {
public:
    static constexpr std::uint64_t No_Stream_Id = ~std::uint64_t(0);

    using Stream_Map = std::map<std::uint64_t, Frame_Index_Stream>;

    Frame_Index() = default;
    Frame_Index(const Frame_Index&) = default;
    Frame_Index& operator=(const Frame_Index&) = default;

    Frame_Index_Stream* Find(std::uint64_t id)
    {
        const auto found = Streams.find(id);
        return found == Streams.end() ? nullptr : &found->second;
    }
    const Frame_Index_Stream* Find(std::uint64_t id) const
    {
        const auto found = Streams.find(id);
        return found == Streams.end() ? nullptr : &found->second;
    }
    // Stores a copy under the id, replacing a stream already there.
    Frame_Index_Stream& Insert(std::uint64_t id, const Frame_Index_Stream& stream) { return Streams[id] = stream; }
    // The stream of the id, created with the defaults when missing.
    Frame_Index_Stream& Find_Or_Create(std::uint64_t id) { return Streams[id]; }
    bool Remove(std::uint64_t id) { return Streams.erase(id) != 0; }
    // Moves the stream of `from` under `to` (replacing what `to` held); false when `from`
    // holds none.
    bool Move(std::uint64_t from, std::uint64_t to);

    bool Empty() const { return Streams.empty(); }
    std::size_t Count() const { return Streams.size(); }
    // The stream with the smallest id, or null.
    const Frame_Index_Stream* First() const { return Streams.empty() ? nullptr : &Streams.begin()->second; }

    Stream_Map::const_iterator begin() const { return Streams.begin(); }
    Stream_Map::const_iterator end() const { return Streams.end(); }
    Stream_Map::iterator begin() { return Streams.begin(); }
    Stream_Map::iterator end() { return Streams.end(); }

    Stream_Map Streams;
};

inline bool Frame_Index::Move(std::uint64_t from, std::uint64_t to)
{
    const auto found = Streams.find(from);
    if (found == Streams.end())
        return false;
    if (from == to)
        return true;
    Frame_Index_Stream moved = std::move(found->second);
    Streams.erase(found);
    Streams[to] = std::move(moved);
    return true;
}

} // namespace QuorvintaLib
