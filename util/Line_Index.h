// Line_Index: the lines of a table text and their keys, indexed by key, as views into
// the text, which the owner keeps unchanged for the life of the index. Building it is
// one pass over the text and a few allocations, none a line: the built-in tables are
// indexed this way on their first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace OrnLib {

class Line_Index {
public:
    static constexpr std::uint32_t None = 0xFFFFFFFFu;

    // Lines end at LF (a CR in front of it stays in the line) and the last one needs
    // no LF; a line's key is what comes before its first ";". Keyed takes only the
    // lines holding a ";" (the rows of a term or row map); Every takes every line, a
    // line without ";" being all key (the rows of a grid, whose item 0 is the key).
    enum class Lines_Taken { Keyed, Every };

    Line_Index() = default;
    Line_Index(std::u16string_view text, Lines_Taken taken);

    // Lines taken, numbered from 0 in text order.
    std::size_t Size() const { return Entries.size(); }
    std::u16string_view Line(std::uint32_t line) const
    {
        return line < Entries.size() ? Text.substr(Entries[line].Begin, Entries[line].Size) : std::u16string_view();
    }
    std::u16string_view Key(std::uint32_t line) const
    {
        return line < Entries.size() ? Text.substr(Entries[line].Begin, Entries[line].Key_Size) : std::u16string_view();
    }
    // The first line of the key, compared unit by unit; None when no line has it. An
    // 8-bit key is read one byte a unit (ISO-8859-1), without building a wide text.
    std::uint32_t First(std::u16string_view key) const;
    std::uint32_t First(std::string_view key) const;
    // The next line of the same key, in text order, or None.
    std::uint32_t Next(std::uint32_t line) const { return line < Entries.size() ? Entries[line].Next : None; }
    // The last line of the key, or None.
    std::uint32_t Last(std::u16string_view key) const;

    // Item `column` of a line split at every ";", the way the built-in tables are
    // written (they hold no quotes); empty past the line's last item.
    static std::u16string_view Item(std::u16string_view line, std::size_t column);

private:
    struct Entry {
        std::size_t Begin;
        std::size_t Size;
        std::size_t Key_Size;
        std::uint64_t Hash; // of the key
        std::uint32_t Next; // the next line of the same key
        std::uint32_t Last; // at the first line of a key: its last line
    };
    template <class Units>
    std::uint32_t Find_Slot(const Units& key, std::uint64_t hash) const;

    std::u16string_view Text;
    std::vector<Entry> Entries;
    std::vector<std::uint32_t> Slots; // 1 + the first line of a key; 0 for an empty slot
};

// FNV-1a over the units of a key, so that 8-bit and wide keys of the same units hash
// alike.
template <class Units>
std::uint64_t Line_Key_Hash(const Units& key)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (auto unit : key)
        hash = (hash ^ std::uint64_t(static_cast<std::make_unsigned_t<decltype(unit)>>(unit))) * 0x100000001b3ull;
    return hash;
}

} // namespace OrnLib
