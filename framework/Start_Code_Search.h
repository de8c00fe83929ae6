// The search for the 00 00 01 prefix of the start codes of MPEG-style streams (ISO/IEC
// 11172, 13818, 14496 and their relatives), shared by the framework's start-code
// synchronisation and the video parsers' framing.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/Cpu_Features.h"
#if defined(QUORVINTA_X86_AVX2)
#include <immintrin.h>
#endif

namespace QuorvintaLib {

// Position of the first start code at or after `from` that has `needed` bytes in the
// `size` bytes of `buffer`, `is_code` telling whether a start code begins at a pointer;
// when there is none, the position where the search stopped, which is the place to
// resume it once more bytes came (fewer than `needed` bytes are left there). Every
// start code this serves begins with two zero bytes: the search steps two bytes at a
// time.
#if defined(__SSE2__)
// Bit i set where byte i of the 16 at `at` is `value`.
inline unsigned Byte_Mask_16(const std::uint8_t* at, std::uint8_t value)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(value)))));
}
#endif

// The first position `p` + 2k (k >= 1) that holds a zero byte or, when there is none
// before `size`, the first such position at or past `size`. Sixteen bytes are looked
// at a time where the processor can: a compare per two bytes of every slice was what
// the parse of a large file spent most of its time on.
inline std::uint64_t Next_Even_Step_Zero(const std::uint8_t* buffer, std::uint64_t p, std::uint64_t size)
{
    std::uint64_t q = p + 2;
#if defined(__SSE2__)
    for (; q + 16 <= size; q += 16) // q stays on an even step: bits 0, 2, 4...
        if (const unsigned even = Byte_Mask_16(buffer + q, 0) & 0x5555u)
            return q + std::uint64_t(std::countr_zero(even));
#endif
    while (q < size && buffer[q] != 0)
        q += 2;
    return q;
}

namespace Start_Code_Search_Detail {

#if defined(QUORVINTA_X86_AVX2)
// 0xFF in byte i where a zero pair begins at `at` + i, for the 32 positions from `at`
// (the byte after them read too).
__attribute__((target("avx2"))) inline __m256i Zero_Pair_Bytes_32(const std::uint8_t* at)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), zero);
    const __m256i second = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), zero);
    return _mm256_and_si256(first, second);
}

// Bit i set where a zero pair begins at `at` + i, for the 32 positions from `at`.
__attribute__((target("avx2"))) inline unsigned Zero_Pairs_32(const std::uint8_t* at)
{
    return unsigned(_mm256_movemask_epi8(Zero_Pair_Bytes_32(at)));
}

// Find_Zero_Pair with 256-bit compares, on processors that have them, for spans of 32
// positions or more: sixty-four a step (a transport packet's payload takes three),
// thirty-two once, then one step that ends at `limit` and overlaps positions already
// looked at, where no pair begins.
__attribute__((target("avx2"))) inline std::uint64_t Zero_Pair_Avx2(const std::uint8_t* buffer, std::uint64_t from,
                                                                     std::uint64_t limit)
{
    std::uint64_t q = from;
    for (; q + 64 <= limit; q += 64) {
        const __m256i low = Zero_Pair_Bytes_32(buffer + q);
        const __m256i high = Zero_Pair_Bytes_32(buffer + q + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any))
            continue;
        const std::uint64_t pairs = std::uint64_t(unsigned(_mm256_movemask_epi8(low)))
                                    | std::uint64_t(unsigned(_mm256_movemask_epi8(high))) << 32;
        return q + std::uint64_t(std::countr_zero(pairs));
    }
    if (q + 32 <= limit) {
        if (const unsigned pairs = Zero_Pairs_32(buffer + q))
            return q + std::uint64_t(std::countr_zero(pairs));
        q += 32;
    }
    if (q < limit) {
        const std::uint64_t last = limit - 32;
        if (const unsigned pairs = Zero_Pairs_32(buffer + last))
            return last + std::uint64_t(std::countr_zero(pairs));
    }
    return limit;
}
#endif

// Find_Zero_Pair with the processor's base vector compares (or none).
inline std::uint64_t Zero_Pair_Base(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t limit)
{
    std::uint64_t q = from;
#if defined(__SSE2__)
    // Thirty-two bytes a step: where each byte and the one after it are zero, for the
    // pairs that begin in the step, the last of them taking its second zero from the
    // byte after the step, which is readable (at most `limit`). Coded data holds zero
    // bytes often but pairs seldom: a step without a pair costs one test.
    const __m128i zero = _mm_setzero_si128();
    const auto pairs_at = [&](std::uint64_t at) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(first, zero), _mm_cmpeq_epi8(second, zero));
    };
    for (; q + 32 <= limit; q += 32) {
        const __m128i low = pairs_at(q);
        const __m128i high = pairs_at(q + 16);
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0)
            continue;
        const unsigned pairs = unsigned(_mm_movemask_epi8(low)) | unsigned(_mm_movemask_epi8(high)) << 16;
        return q + std::uint64_t(std::countr_zero(pairs));
    }
    for (; q + 16 <= limit; q += 16)
        if (const unsigned pairs = unsigned(_mm_movemask_epi8(pairs_at(q))))
            return q + std::uint64_t(std::countr_zero(pairs));
    if (q < limit && limit - from >= 16) {
        // The last positions, in one step that overlaps positions already looked at,
        // where no pair begins.
        const std::uint64_t last = limit - 16;
        if (const unsigned pairs = unsigned(_mm_movemask_epi8(pairs_at(last))))
            return last + std::uint64_t(std::countr_zero(pairs));
        return limit;
    }
#endif
    for (; q < limit; ++q)
        if (buffer[q] == 0 && buffer[q + 1] == 0)
            return q;
    return limit;
}

} // namespace Start_Code_Search_Detail

// The first position in [`from`, `limit`) where two zero bytes begin, or `limit`; the
// byte at `limit` must be readable.
inline std::uint64_t Find_Zero_Pair(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t limit)
{
#if defined(QUORVINTA_X86_AVX2)
    if (from + 32 <= limit && Cpu_Has_Avx2())
        return Start_Code_Search_Detail::Zero_Pair_Avx2(buffer, from, limit);
#endif
    return Start_Code_Search_Detail::Zero_Pair_Base(buffer, from, limit);
}

// The first zero pair that begins at or after `from` and has its third byte before
// `size` with the value 3: the emulation_prevention_three_byte of ITU-T H.264 7.4.1.
// Pairs are matched from the left (after an escape, the next search begins past it).
// `size` when there is none.
inline std::uint64_t Find_Emulation_Prevention(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size)
{
    // From zero pair to zero pair: coded data holds few.
    for (std::uint64_t i = from; i + 2 < size;) {
        const std::uint64_t pair = Find_Zero_Pair(buffer, i, size - 2);
        if (pair >= size - 2)
            break;
        if (buffer[pair + 2] == 3)
            return pair + 2;
        i = pair + 1;
    }
    return size;
}

namespace Start_Code_Search_Detail {

#if defined(QUORVINTA_X86_AVX2)
// Bit i set where a 00 00 01 prefix begins at `at` + i with a next byte of at least
// `least_id`, for the 32 positions from `at` (the three bytes after them read too). The
// other bytes are compared only where a zero pair begins, which coded data seldom holds.
__attribute__((target("avx2"))) inline unsigned Start_Code_Ids_32(const std::uint8_t* at, std::uint8_t least_id)
{
    const __m256i pairs = Zero_Pair_Bytes_32(at);
    if (_mm256_testz_si256(pairs, pairs))
        return 0;
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
    __m256i codes = _mm256_and_si256(pairs, _mm256_cmpeq_epi8(third, _mm256_set1_epi8(1)));
    if (least_id != 0) {
        const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
        const __m256i least = _mm256_set1_epi8(char(least_id));
        codes = _mm256_and_si256(codes, _mm256_cmpeq_epi8(_mm256_max_epu8(id, least), id));
    }
    return unsigned(_mm256_movemask_epi8(codes));
}

// Whether a zero pair begins in the 64 positions from `at` (the byte after them read
// too): a byte and the next one are both zero where their OR is.
__attribute__((target("avx2"))) inline bool Any_Zero_Pair_64(const std::uint8_t* at)
{
    const __m256i* v = reinterpret_cast<const __m256i*>(at);
    const __m256i* w = reinterpret_cast<const __m256i*>(at + 1);
    const __m256i low = _mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(w));
    const __m256i high = _mm256_or_si256(_mm256_loadu_si256(v + 1), _mm256_loadu_si256(w + 1));
    const __m256i zeros = _mm256_cmpeq_epi8(_mm256_min_epu8(low, high), _mm256_setzero_si256());
    return !_mm256_testz_si256(zeros, zeros);
}

// Find_Start_Code_Id with 256-bit compares, for spans of 32 positions or more.
__attribute__((target("avx2"))) inline std::uint64_t Start_Code_Id_Avx2(const std::uint8_t* buffer,
                                                                         std::uint64_t from, std::uint64_t last,
                                                                         std::uint8_t least_id)
{
    std::uint64_t q = from;
    for (; q + 64 <= last; q += 64) {
        if (!Any_Zero_Pair_64(buffer + q))
            continue;
        const std::uint64_t codes = Start_Code_Ids_32(buffer + q, least_id)
                                    | std::uint64_t(Start_Code_Ids_32(buffer + q + 32, least_id)) << 32;
        if (codes != 0)
            return q + std::uint64_t(std::countr_zero(codes));
    }
    if (q + 32 <= last) {
        if (const unsigned codes = Start_Code_Ids_32(buffer + q, least_id))
            return q + std::uint64_t(std::countr_zero(codes));
        q += 32;
    }
    // The last positions, in one step that overlaps positions already looked at, where
    // no start code begins.
    if (q < last)
        if (const unsigned codes = Start_Code_Ids_32(buffer + last - 32, least_id))
            return last - 32 + std::uint64_t(std::countr_zero(codes));
    return last;
}
#endif

// Find_Start_Code_Id from zero pair to zero pair.
inline std::uint64_t Start_Code_Id_Base(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t last,
                                        std::uint8_t least_id)
{
    for (std::uint64_t p = from; p < last;) {
        const std::uint64_t pair = Find_Zero_Pair(buffer, p, last);
        if (pair >= last)
            break;
        if (buffer[pair + 2] == 1 && buffer[pair + 3] >= least_id)
            return pair;
        p = pair + 1;
    }
    return last;
}

// The search of Find_Start_Code_If. With `exact_stop` off, a search that finds nothing
// may stop earlier than the step-by-two search would, at the first position where a
// start code would no longer fit: still a position before which no start code and
// nothing that may begin one lies, which is all a caller that resumes the search there
// or trims what may begin a start code needs.
template <class Is_Code>
inline std::uint64_t Find(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size, std::uint64_t needed,
                          Is_Code is_code, bool exact_stop)
{
    std::uint64_t p = from;
    // Far from the end the search goes from zero pair to zero pair, which is where the
    // step-by-two search below would look (it never passes over a pair, and whatever it
    // looks at in between fails the test); near the end, where only the steps tell
    // where the search stops, it takes them.
    bool pairs_ahead = needed >= 2;
    while (p + needed <= size) {
        if (is_code(buffer + p))
            break;
        if (pairs_ahead) {
            const std::uint64_t pair = Find_Zero_Pair(buffer, p + 1, size + 1 - needed);
            if (pair + needed <= size) {
                p = pair;
                continue;
            }
            if (!exact_stop)
                return size + 1 - needed;
            pairs_ahead = false;
        }
        // A start code's first zero lies on an even step from here or one byte before it.
        p = Next_Even_Step_Zero(buffer, p, size);
        if (p >= size || buffer[p - 1] == 0)
            --p;
    }
    return p;
}

} // namespace Start_Code_Search_Detail

// The first position in [`from`, `last`) where a 00 00 01 prefix begins whose next byte
// is at least `least_id`, or `last`; the three bytes from `last` must be readable. It
// serves the searches that only need to know where the first start code of a kind is,
// or that none is in a span: a packet's payload is looked at once, a vector at a time.
inline std::uint64_t Find_Start_Code_Id(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t last,
                                        std::uint8_t least_id)
{
#if defined(QUORVINTA_X86_AVX2)
    if (from + 32 <= last && Cpu_Has_Avx2())
        return Start_Code_Search_Detail::Start_Code_Id_Avx2(buffer, from, last, least_id);
#endif
    return Start_Code_Search_Detail::Start_Code_Id_Base(buffer, from, last, least_id);
}

// Find_Start_Code_Id when no 00 00 01 prefix is known to begin in [`free_from`,
// `free_to`) (a container searched those bytes already): only the positions outside
// that span are looked at.
inline std::uint64_t Find_Start_Code_Id_Outside(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t last,
                                                std::uint8_t least_id, std::uint64_t free_from, std::uint64_t free_to)
{
    if (free_from < free_to && from < free_to && free_from < last) {
        if (from < free_from) {
            const std::uint64_t p = Find_Start_Code_Id(buffer, from, free_from, least_id);
            if (p < free_from)
                return p;
        }
        if (free_to >= last)
            return last;
        from = free_to;
    }
    return Find_Start_Code_Id(buffer, from, last, least_id);
}

template <class Is_Code>
inline std::uint64_t Find_Start_Code_If(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                        std::uint64_t needed, Is_Code is_code)
{
    return Start_Code_Search_Detail::Find(buffer, from, size, needed, is_code, true);
}

// Find_Start_Code_If for a caller that only resumes the search where it stopped, or
// trims from there what may begin a start code: when there is none, the first position
// where `needed` bytes no longer fit (or `from`, when it is past it).
template <class Is_Code>
inline std::uint64_t Find_Start_Code_Or_Resume_If(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                                  std::uint64_t needed, Is_Code is_code)
{
    return Start_Code_Search_Detail::Find(buffer, from, size, needed, is_code, false);
}

// The synchronisation search of the start-code parsers: the position of the first
// start code from `from` with its 3 bytes in the buffer or, when there is none, of
// the trailing bytes that may still begin one and stay for the next block.
template <class Is_Code>
inline std::uint64_t Sync_Position_If(const std::uint8_t* b, std::uint64_t from, std::uint64_t n, Is_Code is_code)
{
    std::uint64_t p = Find_Start_Code_Or_Resume_If(b, from, n, 3, is_code);
    if (p > n)
        p = n;
    if (n - p == 3 && !is_code(b + p))
        ++p;
    if (n - p == 2 && (b[p] != 0 || b[p + 1] != 0))
        ++p;
    if (n - p == 1 && b[p] != 0)
        ++p;
    return p;
}

inline bool Is_Start_Code_Prefix(const std::uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }

// Position of the first 00 00 01 prefix at or after `from` that has `needed` bytes
// (prefix included) in the `size` bytes of `buffer`; when there is none, the position
// where the search stopped (see Find_Start_Code_If).
inline std::uint64_t Find_Start_Code_Prefix(const std::uint8_t* buffer, std::uint64_t from, std::uint64_t size,
                                            std::uint64_t needed)
{
    return Find_Start_Code_If(buffer, from, size, needed, Is_Start_Code_Prefix);
}

} // namespace QuorvintaLib
