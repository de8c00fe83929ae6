/*
 * Answers two kinds of lookup from constant tables: what a codec identifier implies about its
 * samples, and what the small header codes of disc LPCM mean. An identifier is compared row by
 * row, except the WAVE tag "1", which is settled first from the bit depth. The Blu-ray channel
 * count and the two layout texts are separate lookups by the same channel assignment, so a change
 * to one table must be matched in the other. Nothing here changes at run time, and the returned
 * pointers refer to static data that the caller must not free.
 */
#include "parsers/audio/Pcm_Tables.h"

#include <iterator>
#include <string_view>

namespace QuorvintaLib {

namespace {

// Each text is spelled once here, so rows that mean the same cannot differ in wording.
constexpr const char16_t* Big = u"Big";
constexpr const char16_t* Little = u"Little";
constexpr const char16_t* Signed = u"Signed";
constexpr const char16_t* Unsigned = u"Unsigned";
constexpr const char16_t* Float = u"Float";

// QuickTime codes, Matroska codec ids, WAVE format tags in hexadecimal. "in24" and
// "in32" are two's-complement integers (QuickTime File Format, sound sample
// descriptions), like "twos" and "sowt".
constexpr Pcm_Codec_Setting Rows[] = {
    {u"VOB", nullptr, Big, Signed, nullptr, 0},
    {u"EVOB", nullptr, Big, Signed, nullptr, 0},
    {u"M2TS", nullptr, Big, Signed, nullptr, 0},
    {u"A_PCM/INT/BIG", nullptr, Big, nullptr, nullptr, 0},
    {u"A_PCM/INT/LITTLE", nullptr, Little, nullptr, nullptr, 0},
    {u"A_PCM/INT/LIT", nullptr, Little, nullptr, nullptr, 0}, // the id Matroska writers use
    {u"A_PCM/INT/FLOAT", nullptr, Big, Float, nullptr, 0},
    {u"fl32", nullptr, Big, Float, nullptr, 32},
    {u"fl64", nullptr, Big, Float, nullptr, 64},
    {u"in24", nullptr, Big, Signed, nullptr, 24},
    {u"in32", nullptr, Big, Signed, nullptr, 32},
    {u"lpcm", nullptr, Big, Unsigned, nullptr, 0},
    {u"raw ", nullptr, Little, Unsigned, nullptr, 0},
    {u"twos", nullptr, Big, Signed, nullptr, 0},
    {u"sowt", nullptr, Little, Signed, nullptr, 0},
    {u"SWF ADPCM", u"SWF", nullptr, nullptr, nullptr, 0},
    {u"2", u"Microsoft", nullptr, nullptr, nullptr, 0},
    {u"3", nullptr, nullptr, Float, nullptr, 0},
    {u"10", u"OKI", nullptr, nullptr, nullptr, 0},
    {u"11", u"Intel", nullptr, nullptr, nullptr, 0},
    {u"12", u"Mediaspace", nullptr, nullptr, nullptr, 0},
    {u"13", u"Sierra", nullptr, nullptr, nullptr, 0},
    {u"14", u"Antex", nullptr, nullptr, nullptr, 0},
    {u"17", u"Dialogic", nullptr, nullptr, nullptr, 0},
    {u"18", u"Mediavision", nullptr, nullptr, nullptr, 0},
    {u"20", u"Yamaha", nullptr, nullptr, nullptr, 0},
    {u"33", u"Antex", nullptr, nullptr, nullptr, 0},
    {u"36", u"DSP Solution", nullptr, nullptr, nullptr, 0},
    {u"38", u"Natural MicroSystems", nullptr, nullptr, nullptr, 0},
    {u"39", u"Crystal Semiconductor", nullptr, nullptr, nullptr, 0},
    {u"3B", u"Rockwell", nullptr, nullptr, nullptr, 0},
    {u"40", u"Antex Electronics", nullptr, nullptr, nullptr, 0},
    {u"42", u"IBM", nullptr, nullptr, nullptr, 0},
    {u"45", u"Microsoft", nullptr, nullptr, u"G.726", 0},
    {u"64", u"Apicom", nullptr, nullptr, u"G.726", 0},
    {u"65", u"Apicom", nullptr, nullptr, u"G.722", 0},
    {u"85", u"DataFusion Systems", nullptr, nullptr, u"G.726", 0},
    {u"8B", u"Infocom", nullptr, nullptr, u"G.721", 0},
    {u"97", u"ZyXEL", nullptr, nullptr, nullptr, 0},
    {u"100", u"Rhetorex", nullptr, nullptr, nullptr, 0},
    {u"125", u"Sanyo", nullptr, nullptr, nullptr, 0},
    {u"140", u"Dictaphone", nullptr, nullptr, u"G.726", 0},
    {u"170", u"Unisys", nullptr, nullptr, nullptr, 0},
    {u"175", u"SyCom", nullptr, nullptr, u"G.726", 0},
    {u"178", u"Knownledge", nullptr, nullptr, nullptr, 0},
    {u"200", u"Creative", nullptr, nullptr, nullptr, 0},
    {u"210", u"Uher", nullptr, nullptr, nullptr, 0},
    {u"285", u"Norcom Voice Systems", nullptr, nullptr, nullptr, 0},
    {u"1001", u"Olivetti", nullptr, nullptr, nullptr, 0},
    {u"1C03", u"Lucent", nullptr, nullptr, u"G.723", 0},
    {u"1C0C", u"Lucent", nullptr, nullptr, u"G.723", 0},
    {u"4243", nullptr, nullptr, nullptr, u"G.726", 0},
    {u"A105", nullptr, nullptr, nullptr, u"G.726", 0},
    {u"A107", nullptr, nullptr, nullptr, u"G.726", 0},
};

// WAVE_FORMAT_PCM: 8-bit samples are unsigned, wider ones signed little-endian.
constexpr Pcm_Codec_Setting Wave_Pcm_Narrow = {u"1", nullptr, nullptr, Unsigned, nullptr, 0};
// Byte order is stated only in this row: a sample of one byte has none, so the narrow row leaves
// it null.
constexpr Pcm_Codec_Setting Wave_Pcm_Wide = {u"1", nullptr, Little, Signed, nullptr, 0};

// Both texts of one assignment share a row, so they cannot slip against each other when a row is
// edited.
struct Layout_Texts {
    const char16_t* Positions;
    // Front/side/back.LFE channel counts: "3/2/0.1" is three front, two side, no back and one LFE.
    const char16_t* Counts;
};
// The index is the channel assignment itself, so unused codes keep empty rows to hold the later
// ones in place. The figures of a row add up to its Bd_Lpcm_Channel_Count entry: code 9 gives
// 3+2+0+1 = 6.
constexpr std::array<Layout_Texts, 16> Bd_Layouts = {{
    {u"", u""},
    {u"Front: C", u"1/0/0.0"},
    {u"", u""},
    {u"Front: L R", u"2/0/0.0"},
    {u"Front: L C R", u"3/0/0.0"},
    {u"Front: L R, LFE", u"2/0/0.1"},
    {u"Front: L C R, LFE", u"3/0/0.1"},
    {u"Front: L R, Side: L R", u"2/2/0.0"},
    {u"Front: L C R, Side: L R", u"3/2/0.0"},
    {u"Front: L C R, Side: L R, LFE", u"3/2/0.1"},
    {u"Front: L C R, Side: L R, Back: L R", u"3/2/2.0"},
    {u"Front: L C R, Side: L R, Back: L R, LFE", u"3/2/2.1"},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
}};

} // namespace

const Pcm_Codec_Setting* Pcm_Codec_Settings(const char16_t* codec_id, std::uint16_t bit_depth)
{
    // Must come before the view is built, since a string view made from a null pointer is
    // undefined behaviour.
    if (!codec_id)
        return nullptr;
    const std::u16string_view id(codec_id);
    if (id == u"1") {
        // The two rows disagree on sign, so without a depth neither can be chosen. A depth of 8
        // takes the unsigned row, 16 the signed little-endian one.
        if (bit_depth == 0)
            return nullptr;
        return bit_depth <= 8 ? &Wave_Pcm_Narrow : &Wave_Pcm_Wide;
    }
    // Whole strings are compared, so "10" does not match "1", "3b" misses "3B", and "raw " needs
    // its trailing space. The first match wins.
    for (const Pcm_Codec_Setting& row : Rows)
        if (id == row.Codec_Id)
            return &row;
    return nullptr;
}

// The extern declarations in the header give these const arrays external linkage; without them
// each would be local to this source file.
const std::array<std::uint8_t, 4> Vob_Lpcm_Bit_Depth = {16, 20, 24, 0};
// DVD-Video codes 48 and 96 kHz; the other two are the rates other LPCM writers use
// under the same header (44.1 and 32 kHz).
const std::array<std::uint32_t, 4> Vob_Lpcm_Sampling_Rate = {48000, 96000, 44100, 32000};
const std::array<std::uint8_t, 16> Bd_Lpcm_Channel_Count = {0, 1, 0, 2, 3, 3, 4, 4, 5, 6, 7, 8, 0, 0, 0, 0};
// Indexing with [] is unchecked: 16 entries cover a 4-bit code, 4 entries a 2-bit one. Zero marks
// codes without a rate.
const std::array<std::uint32_t, 16> Bd_Lpcm_Sampling_Rate = {0, 48000, 0, 0, 96000, 192000, 0, 0,
                                                             0, 0,     0, 0, 0,     0,      0, 0};
const std::array<std::uint8_t, 4> Bd_Lpcm_Bit_Depth = {0, 16, 20, 24};

const char16_t* Pcm_Channel_Positions(std::uint8_t channel_assignment)
{
    // The parameter can hold up to 255, so larger codes are caught here. The result is never null.
    return channel_assignment < Bd_Layouts.size() ? Bd_Layouts[channel_assignment].Positions : u"";
}

const char16_t* Pcm_Channel_Counts(std::uint8_t channel_assignment)
{
    return channel_assignment < Bd_Layouts.size() ? Bd_Layouts[channel_assignment].Counts : u"";
}

} // namespace QuorvintaLib
