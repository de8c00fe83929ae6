/*
 * Looks up what a stream coding type or a 4-bit attribute code stands for. The name and the kind
 * come from one shared search of the same rows, while the audio profile is decided apart from
 * them. The exported arrays have 16 entries, so a code masked to four bits is a valid index, and a
 * zero or empty value means that the code gives nothing to report.
 */
#include "parsers/disc/Bdmv_Tables.h"

namespace QuorvintaLib {

namespace {

struct Coding_Type_Row {
    std::uint8_t Type;
    const char* Name;
    StreamCategory Kind;
};

// 0x82, 0x85, 0x86 and 0xA2 share the name "DTS", so the profile has to be found from the coding
// type and not from the name.
constexpr Coding_Type_Row Coding_Types[] = {
    {0x01, "MPEG-1 Video", Stream_Video}, {0x02, "MPEG-2 Video", Stream_Video},
    {0x03, "MPEG-1 Audio", Stream_Audio}, {0x04, "MPEG-2 Audio", Stream_Audio},
    {0x1B, "AVC", Stream_Video},          {0x20, "AVC", Stream_Video},
    {0x24, "HEVC", Stream_Video}, // Ultra HD Blu-ray
    {0x80, "PCM", Stream_Audio},          {0x81, "AC-3", Stream_Audio},
    {0x82, "DTS", Stream_Audio},          {0x83, "TrueHD", Stream_Audio},
    {0x84, "E-AC-3", Stream_Audio},       {0x85, "DTS", Stream_Audio},
    {0x86, "DTS", Stream_Audio},          {0x90, "PGS", Stream_Text},
    {0x91, "Interactive", Stream_None},   {0x92, "Subtitle", Stream_Text},
    {0xA1, "E-AC-3", Stream_Audio},       {0xA2, "DTS", Stream_Audio},
    {0xEA, "VC-1", Stream_Video},
};

const Coding_Type_Row* Row_Of(std::uint8_t coding_type)
{
    for (const Coding_Type_Row& row : Coding_Types)
        if (row.Type == coding_type)
            return &row;
    return nullptr;
}

} // namespace

const char* Bdmv_Coding_Type_Name(std::uint8_t coding_type)
{
    const Coding_Type_Row* row = Row_Of(coding_type);
    return row ? row->Name : "";
}

StreamCategory Bdmv_Coding_Type_Kind(std::uint8_t coding_type)
{
    const Coding_Type_Row* row = Row_Of(coding_type);
    return row ? row->Kind : Stream_None;
}

const char* Bdmv_Audio_Profile(std::uint8_t coding_type)
{
    if (coding_type == 0x85 || coding_type == 0xA2)
        return "HD";
    return coding_type == 0x86 ? "MA" : "";
}

const Bdmv_Video_Format Bdmv_Video_Format_Table[16] = {
    {0, 0, "", ""},
    {720, 480, "Interlaced", "NTSC"},
    {720, 576, "Interlaced", "PAL"},
    {720, 480, "PPF", "NTSC"},
    {1920, 1080, "Interlaced", ""},
    {1280, 720, "PPF", ""},
    {1920, 1080, "PPF", ""},
    {720, 576, "PPF", "PAL"},
    {3840, 2160, "PPF", ""}, // Ultra HD Blu-ray
    {0, 0, "", ""}, {0, 0, "", ""}, {0, 0, "", ""},
    {0, 0, "", ""}, {0, 0, "", ""}, {0, 0, "", ""}, {0, 0, "", ""},
};

// File_Bdmv writes no FrameRate for a zero entry: code 4 gives 29.97, code 5 gives no field.
const float Bdmv_Frame_Rate_Table[16] = {0, 23.976f, 24, 25, 29.97f, 0, 50, 59.94f, 0, 0, 0, 0, 0, 0, 0, 0};
const float Bdmv_Aspect_Ratio_Table[16] = {0, 0, 1.333f, 1.778f, 2.21f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::uint8_t Bdmv_Audio_Channels_Table[16] = {0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Codes 12 and 13 give 48000 as code 1 does.
const std::uint32_t Bdmv_Sampling_Rate_Table[16] = {0, 48000, 0, 0, 96000, 192000, 0, 0,
                                                    0, 0, 0, 0, 48000, 48000, 0, 0};

} // namespace QuorvintaLib
