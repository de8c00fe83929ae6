// The search for the sync words of framed streams (audio frames, tag signatures): the
// positions where the first two bytes of a sync word lie, sixteen or thirty-two positions
// a step where the processor can, then the parser's full test of a sync word there.
// Shared by the parsers that look for a frame byte by byte: in a stream of something else
// nearly every position fails at its first bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/Cpu_Features.h"
#if defined(QUORVINTA_X86_AVX2)
#include <immintrin.h>
#endif

namespace QuorvintaLib {

// Two bytes a sync word begins with, `Offset` bytes after the position the word is
// looked for at: the byte there masked by `Mask0` is `Value0`, the one after it masked
// by `Mask1` is `Value1`.
struct Sync_Pair {
    std::uint8_t Mask0;
    std::uint8_t Value0;
    std::uint8_t Mask1;
    std::uint8_t Value1;
    std::uint8_t Offset = 0;
};

// A pair that is the two bytes `first`, `second`.
constexpr Sync_Pair Exact_Pair(std::uint8_t first, std::uint8_t second, std::uint8_t offset = 0)
{
    return Sync_Pair{0xFF, first, 0xFF, second, offset};
}

// The pairs of each of `parts` in turn, for one search of them all.
template <std::size_t... N>
constexpr std::array<Sync_Pair, (N + ...)> Joined_Pairs(const Sync_Pair (&... parts)[N])
{
    std::array<Sync_Pair, (N + ...)> joined{};
    std::size_t at = 0;
    ((std::copy(parts, parts + N, joined.begin() + std::ptrdiff_t(at)), at += N), ...);
    return joined;
}

namespace Sync_Search_Detail {

inline bool Pair_At(const std::uint8_t* at, const Sync_Pair& pair)
{
    return (at[pair.Offset] & pair.Mask0) == pair.Value0 && (at[pair.Offset + 1] & pair.Mask1) == pair.Value1;
}

#if defined(__SSE2__)
// Bit i set where one of the pairs lies at position `at` + i, for 16 positions.
template <class Pairs>
inline unsigned Pairs_16(const std::uint8_t* at, const Pairs& pairs)
{
    __m128i hits = _mm_setzero_si128();
    for (const Sync_Pair& pair : pairs) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + pair.Offset));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + pair.Offset + 1));
        const __m128i match0 = _mm_cmpeq_epi8(_mm_and_si128(first, _mm_set1_epi8(char(pair.Mask0))),
                                              _mm_set1_epi8(char(pair.Value0)));
        const __m128i match1 = _mm_cmpeq_epi8(_mm_and_si128(second, _mm_set1_epi8(char(pair.Mask1))),
                                              _mm_set1_epi8(char(pair.Value1)));
        hits = _mm_or_si128(hits, _mm_and_si128(match0, match1));
    }
    return unsigned(_mm_movemask_epi8(hits));
}
#endif

#if defined(QUORVINTA_X86_AVX2)
template <class Pairs>
__attribute__((target("avx2"))) inline unsigned Pairs_32(const std::uint8_t* at, const Pairs& pairs)
{
    __m256i hits = _mm256_setzero_si256();
    for (const Sync_Pair& pair : pairs) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pair.Offset));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pair.Offset + 1));
        const __m256i match0 = _mm256_cmpeq_epi8(_mm256_and_si256(first, _mm256_set1_epi8(char(pair.Mask0))),
                                                 _mm256_set1_epi8(char(pair.Value0)));
        const __m256i match1 = _mm256_cmpeq_epi8(_mm256_and_si256(second, _mm256_set1_epi8(char(pair.Mask1))),
                                                 _mm256_set1_epi8(char(pair.Value1)));
        hits = _mm256_or_si256(hits, _mm256_and_si256(match0, match1));
    }
    return unsigned(_mm256_movemask_epi8(hits));
}

// Thirty-two positions a step, then one step that ends at `limit` and overlaps positions
// already looked at, where no pair lies; for spans of 32 positions or more.
template <class Pairs>
__attribute__((target("avx2"))) inline std::uint64_t Pair_Avx2(const std::uint8_t* buffer, std::uint64_t from,
                                                               std::uint64_t limit, const Pairs& pairs)
{
    std::uint64_t q = from;
    for (; q + 32 <= limit; q += 32)
        if (const unsigned hits = Pairs_32(buffer + q, pairs))
            return q + std::uint64_t(std::countr_zero(hits));
    if (q < limit) {
        const std::uint64_t last = limit - 32;
        if (const unsigned hits = Pairs_32(buffer + last, pairs))
            return last + std::uint64_t(std::countr_zero(hits));
    }
    return limit;
}
#endif

template <class Pairs>
inline std::uint64_t Pair_Base(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t limit,
                               const Pairs& pairs)
{
    std::uint64_t q = from;
#if defined(__SSE2__)
    for (; q + 16 <= limit; q += 16)
        if (const unsigned hits = Pairs_16(buffer + q, pairs))
            return q + std::uint64_t(std::countr_zero(hits));
    if (q < limit && limit - from >= 16) {
        const std::uint64_t last = limit - 16;
        if (const unsigned hits = Pairs_16(buffer + last, pairs))
            return last + std::uint64_t(std::countr_zero(hits));
        return limit;
    }
#endif
    for (; q < limit; ++q)
        for (const Sync_Pair& pair : pairs)
            if (Pair_At(buffer + q, pair))
                return q;
    return limit;
}

} // namespace Sync_Search_Detail

// The first position in [`from`, `limit`) where one of `pairs` (an array of Sync_Pair)
// lies, or `limit` (also
// when `from` is past it). The bytes up to `limit` + the largest offset must be
// readable: a caller that looks for words of at least offset + 2 bytes passes the first
// position where one would no longer fit. Not inlined: a search spans a buffer, and out
// of line its position compares stay out of the fuzz targets' compare hooks (which are
// added after inlining, to the caller's code) as its name is in their ignore list.
template <class Pairs>
[[gnu::noinline]] inline std::uint64_t Find_Sync_Pair(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t limit,
                                    const Pairs& pairs)
{
    if (from >= limit)
        return limit;
#if defined(QUORVINTA_X86_AVX2)
    if (from + 32 <= limit && Cpu_Has_Avx2())
        return Sync_Search_Detail::Pair_Avx2(buffer, from, limit, pairs);
#endif
    return Sync_Search_Detail::Pair_Base(buffer, from, limit, pairs);
}

// The first position in [`from`, `limit`) where `is_sync` holds, or `limit`; `is_sync`
// holds only where one of `pairs` lies (the pairs are what every sync word it accepts
// begins with), and is asked at those positions alone, in order.
template <class Pairs, class Is_Sync>
inline std::uint64_t Find_Sync_If(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t limit,
                                  const Pairs& pairs, Is_Sync is_sync)
{
    for (std::uint64_t p = from;; ++p) {
        p = Find_Sync_Pair(buffer, p, limit, pairs);
        if (p >= limit || is_sync(buffer + p))
            return p;
    }
}

// The first position in [`from`, `size`) whose byte is not `value`, or `size` (also when
// `from` is past it): the end of a run of stuffing bytes. Out of line, as Find_Sync_Pair.
[[gnu::noinline]] inline std::uint64_t First_Other_Than(const std::uint8_t* buffer, std::uint64_t from,
                                                        std::uint64_t size, std::uint8_t value)
{
    std::uint64_t q = from;
#if defined(__SSE2__)
    const __m128i run = _mm_set1_epi8(char(value));
    for (; q + 16 <= size; q += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + q));
        if (const unsigned other = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, run))) & 0xFFFFu)
            return q + std::uint64_t(std::countr_zero(other));
    }
#endif
    while (q < size && buffer[q] == value)
        ++q;
    return q < size ? q : size;
}

} // namespace QuorvintaLib
