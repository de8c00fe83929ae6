// The variable-length codes of the MPEG-2 video macroblock layer (ISO/IEC 13818-2 Annex B,
// tables B.1 to B.4 and B.9 to B.15) as lookup tables for the framework's VLC reader.
// They serve only to walk the slices bit by bit; the values decoded matter only where
// they decide what follows (macroblock type flags, coded block pattern, motion codes,
// DC sizes, the end of a block).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// One table: the framework's rows in code-length order, and the value of each row.
struct Mpegv_Vlc {
    std::vector<Vlc_Row> Rows;     // ends with the end row (Added_Bits 255)
    std::vector<std::int32_t> Values;
    Vlc_Table Table;
};

// macroblock_type flags (Tables B.2 to B.4).
constexpr std::int32_t Mpegv_Mb_Quant = 1;
constexpr std::int32_t Mpegv_Mb_Forward = 2;
constexpr std::int32_t Mpegv_Mb_Backward = 4;
constexpr std::int32_t Mpegv_Mb_Pattern = 8;
constexpr std::int32_t Mpegv_Mb_Intra = 16;

// macroblock_address_increment values 1 to 33; macroblock_escape is this value.
constexpr std::int32_t Mpegv_Mb_Escape = 34;
// DCT coefficient values: run × 256 + level, or one of these.
constexpr std::int32_t Mpegv_Dct_End_Of_Block = -1;
constexpr std::int32_t Mpegv_Dct_Escape = -2;

struct Mpegv_Vlc_Set {
    Mpegv_Vlc Address_Increment;      // B.1, 11-bit lookup
    Mpegv_Vlc Macroblock_Type[3];     // B.2, B.3, B.4 (I, P, B pictures)
    Mpegv_Vlc Coded_Block_Pattern;    // B.9
    Mpegv_Vlc Motion_Code;            // B.10
    Mpegv_Vlc Dm_Vector;              // B.11
    Mpegv_Vlc Dc_Size_Luminance;      // B.12
    Mpegv_Vlc Dc_Size_Chrominance;    // B.13
    Mpegv_Vlc Dct_Coefficients[2];    // B.14 (table zero), B.15 (table one), sign bit excluded
};

// The tables, built with their lookups on first use (once per process; they are never
// written afterwards, so parsers on other threads share them).
const Mpegv_Vlc_Set& Mpegv_Vlc_Tables();

} // namespace QuorvintaLib
