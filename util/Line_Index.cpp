// Line_Index: one pass over a table text, keys in an open-addressed hash index.
#include "util/Line_Index.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OrnLib {

namespace {

// The first LF at or after `from`, or `n`: eight units a step where the processor can,
// for the values of a row are most of a table's text.
std::size_t Line_End(const char16_t* text, std::size_t from, std::size_t n)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, lf))))
            return i + std::size_t(std::countr_zero(found)) / 2;
    }
#endif
    while (i < n && text[i] != u'\n')
        ++i;
    return i;
}

// The end of the key that begins at `from`: the first ";" or LF, or `n`. Eight units a
// step too: the hash is taken afterwards, over the key alone.
std::size_t Key_End(const char16_t* text, std::size_t from, std::size_t n)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i separator = _mm_set1_epi16(short(u';'));
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(units, separator), _mm_cmpeq_epi16(units, lf));
        if (const unsigned found = unsigned(_mm_movemask_epi8(ends)))
            return i + std::size_t(std::countr_zero(found)) / 2;
    }
#endif
    while (i < n && text[i] != u';' && text[i] != u'\n')
        ++i;
    return i;
}

template <class Units>
bool Same_Units(std::u16string_view a, const Units& b)
{
    if (a.size() != b.size())
        return false;
    // Through the pointers: every key of a field write or read is compared here, and in
    // an instrumented build an element access is a call.
    const char16_t* x = a.data();
    const auto* y = b.data();
    for (std::size_t i = 0, n = a.size(); i < n; ++i)
        if (x[i] != char16_t(static_cast<std::make_unsigned_t<typename Units::value_type>>(y[i])))
            return false;
    return true;
}

} // namespace

Line_Index::Line_Index(std::u16string_view text, Lines_Taken taken)
    : Text(text)
{
    // The lines first, each key hashed once its end is found, in room made at once.
    const std::size_t n = text.size();
    Entries.reserve(std::min<std::size_t>(std::size_t(std::count(text.begin(), text.end(), u'\n')) + 1, None - 1));
    std::size_t p = 0;
    while (p < n && Entries.size() < None - 1) {
        const std::size_t i = Key_End(text.data(), p, n);
        const bool keyed = i < n && text[i] == u';';
        const std::size_t end = keyed ? Line_End(text.data(), i, n) : i;
        if (keyed || taken == Lines_Taken::Every) {
            const std::uint32_t line = std::uint32_t(Entries.size());
            Entries.push_back({p, end - p, i - p, Line_Key_Hash(text.substr(p, i - p)), None, line});
        }
        p = end + 1;
    }

    // Then the keys: at least twice as many slots as lines, a power of two, so that a
    // probe always meets an empty slot.
    std::size_t slots = 16;
    while (slots < 2 * Entries.size())
        slots *= 2;
    Slots.assign(slots, 0);
    const std::size_t mask = slots - 1;
    for (std::uint32_t line = 0; line < Entries.size(); ++line) {
        const std::u16string_view key = Key(line);
        std::size_t s = std::size_t(Entries[line].Hash) & mask;
        while (Slots[s] && Key(Slots[s] - 1) != key)
            s = (s + 1) & mask;
        if (!Slots[s]) {
            Slots[s] = line + 1;
            continue;
        }
        // Equal keys keep their text order: the new line follows the key's last.
        Entry& first = Entries[Slots[s] - 1];
        Entries[first.Last].Next = line;
        first.Last = line;
    }
}

template <class Units>
std::uint32_t Line_Index::Find_Slot(const Units& key, std::uint64_t hash) const
{
    if (Slots.empty())
        return None;
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t s = std::size_t(hash) & mask;; s = (s + 1) & mask) {
        if (!Slots[s])
            return None;
        const Entry& entry = Entries[Slots[s] - 1];
        if (Same_Units(std::u16string_view(Text.data() + entry.Begin, entry.Key_Size), key))
            return Slots[s] - 1;
    }
}

std::uint32_t Line_Index::First(std::u16string_view key) const
{
    return Find_Slot(key, Line_Key_Hash(key));
}

std::uint32_t Line_Index::First(std::string_view key) const
{
    return Find_Slot(key, Line_Key_Hash(key));
}

std::uint32_t Line_Index::Last(std::u16string_view key) const
{
    const std::uint32_t first = First(key);
    return first == None ? None : Entries[first].Last;
}

std::u16string_view Line_Index::Item(std::u16string_view line, std::size_t column)
{
    // Through the pointer, unit by unit: the items are short, and every unit of a
    // catalog's rows passes here when it is built.
    const char16_t* units = line.data();
    const std::size_t n = line.size();
    std::size_t begin = 0;
    for (; column; --column) {
        std::size_t separator = begin;
        while (separator < n && units[separator] != u';')
            ++separator;
        if (separator == n)
            return {};
        begin = separator + 1;
    }
    std::size_t end = begin;
    while (end < n && units[end] != u';')
        ++end;
    return std::u16string_view(units + begin, end - begin);
}

} // namespace OrnLib
