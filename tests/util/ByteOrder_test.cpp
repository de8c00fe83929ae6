/*
 * Pins down the results of byte-order loaders, storers and rounding functions with tables of
 * inputs and expected values. The loader tables hold function pointers, so one loop runs loaders
 * of different widths. The storer test reads some results back through loaders and relies on the
 * integer table to prove those. The float and rounding tables concentrate on the edges: NaN,
 * infinity, subnormals, halves and values out of range.
 */
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

using namespace OrnLib;

TEST(ByteOrder, IntegerLoaders)
{
    // Captureless lambdas convert to plain function pointers, and the common 64-bit result lets
    // loaders of different widths share one table. Bytes is exactly as long as the loader's width,
    // so reading further would leave the vector's storage.
    struct Case {
        const char* Name;
        std::uint64_t (*Load)(const std::uint8_t*);
        std::vector<std::uint8_t> Bytes;
        std::uint64_t Value;
    };
    // Several patterns set the top bit to expose sign extension: FF 00 00 80 must give 0xFF000080,
    // while widening through a signed 32-bit value would give 0xFFFFFFFFFF000080.
    const Case cases[] = {
        {"U16_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U16_BE(b); }, {0x81, 0x02}, 0x8102},
        {"U16_LE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U16_LE(b); }, {0x81, 0x02}, 0x0281},
        {"U24_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U24_BE(b); }, {0xF1, 0x02, 0x03}, 0xF10203},
        {"U24_LE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U24_LE(b); }, {0xF1, 0x02, 0x03}, 0x0302F1},
        {"U32_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U32_BE(b); }, {1, 2, 3, 4}, 0x01020304},
        {"U32_LE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U32_LE(b); }, {1, 2, 3, 4}, 0x04030201},
        {"U32_BE high bit", [](const std::uint8_t* b) -> std::uint64_t { return Load_U32_BE(b); }, {0xFF, 0, 0, 0x80}, 0xFF000080},
        {"U40_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U40_BE(b); }, {1, 2, 3, 4, 5}, 0x0102030405},
        {"U40_BE all ones", [](const std::uint8_t* b) -> std::uint64_t { return Load_U40_BE(b); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFFF},
        {"U48_BE all ones", [](const std::uint8_t* b) -> std::uint64_t { return Load_U48_BE(b); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFFFFF},
        {"U48_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U48_BE(b); }, {1, 2, 3, 4, 5, 6}, 0x010203040506},
        {"U56_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U56_BE(b); },
         {0x81, 2, 3, 4, 5, 6, 0xF7}, 0x810203040506F7},
        {"U64_BE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U64_BE(b); },
         {0x81, 2, 3, 4, 5, 6, 7, 0xF8}, 0x81020304050607F8},
        {"U64_LE", [](const std::uint8_t* b) -> std::uint64_t { return Load_U64_LE(b); },
         {0x81, 2, 3, 4, 5, 6, 7, 0xF8}, 0xF807060504030281},
    };
    for (const Case& c : cases) {
        // At an odd address too: the loaders have no alignment requirement.
        std::vector<std::uint8_t> shifted(c.Bytes.size() + 1, 0xEE);
        // The pattern starts at index 1, so the 0xEE in front shows up in the result if a loader
        // rounds its address down.
        std::copy(c.Bytes.begin(), c.Bytes.end(), shifted.begin() + 1);
        EXPECT_EQ(c.Load(c.Bytes.data()), c.Value) << c.Name;
        EXPECT_EQ(c.Load(shifted.data() + 1), c.Value) << c.Name << " unaligned";
    }
}

TEST(ByteOrder, Storers)
{
    // Nine bytes fit a 7-byte store with a guard byte behind it, and later an 8-byte store that
    // starts at index 1.
    std::uint8_t b[9];
    std::fill(std::begin(b), std::end(b), 0xEE);
    // Only the low 56 bits are stored: the top byte 0x11 is dropped and b[0] becomes 0x22.
    Store_U56_BE(b, 0x1122334455667788ull);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 8), (std::vector<std::uint8_t>{0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xEE}))
        << "7 bytes written, the next untouched";
    Store_U64_BE(b + 1, 0x0102030405060708ull);
    EXPECT_EQ(std::vector<std::uint8_t>(b + 1, b + 9), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Load_U64_BE(b + 1), 0x0102030405060708ull);
    // A round trip cannot reveal a storer and a loader that share the same wrong order. It counts
    // here because IntegerLoaders checks Load_U32_BE against fixed bytes.
    Store_U32_BE(b, 0xA1B2C3D4);
    EXPECT_EQ(Load_U32_BE(b), 0xA1B2C3D4u);
    Store_U16_BE(b, 0xBEEF);
    EXPECT_EQ(b[0], 0xBE);
    EXPECT_EQ(b[1], 0xEF);
}

TEST(ByteOrder, FloatLoaders)
{
    // Results are widened to double, which holds every finite float exactly, so values are
    // compared without a tolerance.
    struct Case {
        const char* Name;
        double (*Load)(const std::uint8_t*);
        std::vector<std::uint8_t> Bytes;
        double Value;
    };
    // The NaN, infinity and subnormal rows expect 0.0. In the 80-bit rows the exponent field less
    // 16383 is the power of two: 0x400E gives 15, and 0xAC44 / 0x8000 * 2^15 is 44100. Power 127
    // is still finite, 128 gives infinity, -127 is kept and -128 becomes 0.0.
    const Case cases[] = {
        {"F32_BE one", [](const std::uint8_t* b) -> double { return Load_F32_BE(b); }, {0x3F, 0x80, 0, 0}, 1.0},
        {"F32_BE infinity", [](const std::uint8_t* b) -> double { return Load_F32_BE(b); }, {0x7F, 0x80, 0, 0}, 0.0},
        {"F32_BE NaN", [](const std::uint8_t* b) -> double { return Load_F32_BE(b); }, {0xFF, 0xC0, 0, 0}, 0.0},
        {"F32_BE subnormal", [](const std::uint8_t* b) -> double { return Load_F32_BE(b); }, {0, 0, 0, 1}, 0.0},
        {"F32_BE smallest normal", [](const std::uint8_t* b) -> double { return Load_F32_BE(b); }, {0x00, 0x80, 0, 0}, 0x1p-126},
        {"F32_BE 29.97", [](const std::uint8_t* b) -> double { return Load_F32_BE(b); }, {0x41, 0xEF, 0xC2, 0x8F}, double(29.97f)},
        {"F32_LE -1.5", [](const std::uint8_t* b) -> double { return Load_F32_LE(b); }, {0, 0, 0xC0, 0xBF}, -1.5},
        {"F64_BE pi", [](const std::uint8_t* b) -> double { return Load_F64_BE(b); },
         {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 3.141592653589793},
        {"F64_BE -infinity", [](const std::uint8_t* b) -> double { return Load_F64_BE(b); },
         {0xFF, 0xF0, 0, 0, 0, 0, 0, 0}, 0.0},
        {"F64_LE -2", [](const std::uint8_t* b) -> double { return Load_F64_LE(b); }, {0, 0, 0, 0, 0, 0, 0, 0xC0}, -2.0},
        {"F80_BE 44100", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
        {"F80_BE -48000", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0xC0, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, -48000.0},
        {"F80_BE zero exponent", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0.0},
        {"F80_BE infinity field", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {"F80_BE integer bit taken as 1", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x3F, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0}, 1.0},
        {"F80_BE 2^127", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x40, 0x7E, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0x1p127},
        {"F80_BE 2^128", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x40, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
        {"F80_BE 2^-127", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x3F, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0x1p-127},
        {"F80_BE 2^-128", [](const std::uint8_t* b) -> double { return Load_F80_BE(b); },
         {0x3F, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
    };
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the zero rows do not fix the sign of the result.
    for (const Case& c : cases)
        EXPECT_EQ(c.Load(c.Bytes.data()), c.Value) << c.Name;
}

TEST(ByteOrder, Rounding)
{
    struct Case {
        double Value;
        std::int64_t Rounded;
    };
    // The results match adding 0.5 and then cutting the fraction toward zero, not rounding to
    // nearest: 2.5 becomes 3.0 and gives 3, but -2.7 becomes -2.2 and gives -2. NaN gives 0, and
    // values beyond the 64-bit range stop at its limits. The literal 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so the value passed is already 2^53.
    const Case cases[] = {
        {2.5, 3}, {2.4999, 2}, {2.0, 2}, {0.5, 1}, {0.0, 0},
        {-1.5, -1}, {-2.5, -2}, {-2.7, -2}, {-0.4, 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
        {std::nan(""), 0},
        {9007199254740993.0, 9007199254740992}, // already whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(Round_F64_To_S64(c.Value), c.Rounded) << c.Value;

    struct Case32 {
        float Value;
        std::int32_t Rounded;
    };
    // Same rule with narrower limits: 29.97f becomes 30.47 and gives 30, while 3e9f would fit in
    // 64 bits but stops at the 32-bit maximum.
    const Case32 cases32[] = {
        {2.5f, 3}, {2.49f, 2}, {-1.5f, -1}, {-2.7f, -2}, {44100.0f, 44100}, {29.97f, 30},
        {3e9f, std::numeric_limits<std::int32_t>::max()},
        {-3e9f, std::numeric_limits<std::int32_t>::min()},
        {std::nanf(""), 0},
    };
    for (const Case32& c : cases32)
        EXPECT_EQ(Round_F32_To_S32(c.Value), c.Rounded) << c.Value;
}
