// The tables of MPEG audio frame headers (ISO/IEC 11172-3, ISO/IEC 13818-3 and the
// MPEG-2.5 extension), indexed by the raw header fields: version index (0 MPEG-2.5,
// 1 reserved, 2 MPEG-2, 3 MPEG-1), layer index (0 reserved, 1 Layer 3, 2 Layer 2,
// 3 Layer 1), bit-rate index, sampling-frequency index, mode and the other 2-bit fields.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// Hz.
inline constexpr std::uint16_t MpegaSamplingRate_Table[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// kbit/s, by version index, layer index and bit-rate index.
inline constexpr std::uint16_t MpegaBitRate_Table[4][4][16] = {
    // MPEG-2.5
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    // reserved
    {{0}, {0}, {0}, {0}},
    // MPEG-2
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    // MPEG-1
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
};

inline constexpr std::uint8_t MpegaFrameSize_Coefficient[4][4] = {
    {0, 72, 144, 12}, {0, 0, 0, 0}, {0, 72, 144, 12}, {0, 144, 144, 12}};
inline constexpr std::uint8_t MpegaSlot_Size[4] = {0, 1, 1, 4};
inline constexpr std::uint8_t MpegaChannel_Count[4] = {2, 2, 2, 1};

// Texts; an empty entry writes nothing.
inline constexpr const char16_t* Mpega_Version_Name[4] = {u"Version 2.5", u"", u"Version 2", u"Version 1"};
inline constexpr const char16_t* Mpega_Layer_Name[4] = {u"", u"Layer 3", u"Layer 2", u"Layer 1"};
inline constexpr const char16_t* Mpega_Codec_Prefix[4] = {u"MPA2.5", u"", u"MPA2", u"MPA1"};
inline constexpr const char16_t* Mpega_Codec_Layer[4] = {u"", u"L3", u"L2", u"L1"};
inline constexpr const char16_t* Mpega_Codec_Long_Name[4] = {u"MPEG-2.5 Audio", u"", u"MPEG-2 Audio",
                                                             u"MPEG-1 Audio"};
inline constexpr const char16_t* Mpega_Codec_Long_Layer[4] = {u"", u" layer 3", u" layer 2", u" layer 1"};
inline constexpr const char16_t* Mpega_Mode_Name[4] = {u"", u"Joint stereo", u"Dual mono", u""};
inline constexpr const char16_t* Mpega_Mode_Extension_Name[4] = {u"", u"Intensity Stereo", u"MS Stereo",
                                                                 u"Intensity Stereo + MS Stereo"};
inline constexpr const char16_t* Mpega_Emphasis_Name[4] = {u"", u"50/15ms", u"Reserved", u"CCITT"};

// LAME VBR methods: the bit-rate mode they name (empty: none).
inline constexpr const char16_t* Mpega_Lame_Method_Mode[16] = {
    u"", u"CBR", u"VBR", u"VBR", u"VBR", u"VBR", u"VBR", u"", u"CBR", u"VBR", u"", u"", u"", u"", u"", u""};
// LAME stereo modes: the letter of "-m" (7 adds none).
inline constexpr const char16_t* Mpega_Lame_Stereo_Letter[8] = {u"m", u"s", u"d", u"j", u"f", u"a", u"i", u""};

} // namespace QuorvintaLib
