#include "parsers/video/File_Dirac.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Prefix[4] = {0x42, 0x42, 0x43, 0x44}; // "BBCD"
constexpr std::uint64_t Parse_Info_Size = 13;
constexpr std::uint8_t Sequence_Header = 0x00;
constexpr std::uint8_t End_Of_Sequence = 0x10;
constexpr std::uint8_t Auxiliary_Data = 0x20;
constexpr std::uint8_t Padding = 0x30;
// Dirac's pictures, and the low-delay (0xC8, 0xCC) and high-quality (0xE8) pictures of
// VC-2 (the parse codes of SMPTE ST 2042-1), the form VC-2 encoders commonly write.
constexpr std::uint8_t Picture_Codes[] = {0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x48, 0x4C, 0xC8, 0xCC, 0xE8};

bool Is_Prefix(const std::uint8_t* p) { return std::memcmp(p, Prefix, 4) == 0; }

bool Is_Picture_Code(std::uint64_t code)
{
    for (std::uint8_t picture : Picture_Codes)
        if (picture == code)
            return true;
    return false;
}

struct Base_Format_Row {
    std::uint16_t Width, Height;
    std::int8_t Chroma, Sampling;
    std::uint16_t Clean_Width, Clean_Height, Left_Offset;
    std::uint8_t Frame_Rate_Index, Aspect_Index;
};
// Dirac specification 2.2.1, table 11.1 (SMPTE ST 2042-1 table C.1).
constexpr Base_Format_Row Base_Formats[21] = {
    {640, 480, 2, 0, 640, 480, 0, 1, 1},       {176, 120, 2, 0, 176, 120, 0, 9, 2},
    {176, 144, 2, 0, 176, 144, 0, 10, 3},      {352, 240, 2, 0, 352, 240, 0, 9, 2},
    {352, 288, 2, 0, 352, 288, 0, 10, 3},      {704, 480, 2, 0, 704, 480, 0, 9, 2},
    {704, 576, 2, 0, 704, 576, 0, 10, 3},      {720, 480, 1, 1, 704, 480, 8, 4, 2},
    {720, 576, 1, 1, 704, 576, 8, 3, 3},       {1280, 720, 1, 0, 1280, 720, 0, 7, 1},
    {1280, 720, 1, 0, 1280, 720, 0, 6, 1},     {1920, 1080, 1, 1, 1920, 1080, 0, 4, 1},
    {1920, 1080, 1, 1, 1920, 1080, 0, 3, 1},   {1920, 1080, 1, 0, 1920, 1080, 0, 7, 1},
    {1920, 1080, 1, 0, 1920, 1080, 0, 6, 1},   {2048, 1080, 0, 0, 2048, 1080, 0, 2, 1},
    {4096, 2160, 0, 0, 4096, 2160, 0, 2, 1},   {3840, 2160, 0, 0, 3840, 2160, 0, 7, 1},
    {3840, 2160, 0, 0, 3840, 2160, 0, 6, 1},   {7680, 4320, 0, 0, 7680, 4320, 0, 7, 1},
    {7680, 4320, 0, 0, 7680, 4320, 0, 6, 1},
};

constexpr float Frame_Rates[11] = {0.0f,  24000.0f / 1001, 24.0f, 25.0f, 30000.0f / 1001, 30.0f,
                                   50.0f, 60000.0f / 1001, 60.0f, 15000.0f / 1001, 12.5f};
constexpr float Aspect_Ratios[7] = {0.0f, 1.0f, 10.0f / 11, 12.0f / 11, 40.0f / 33, 16.0f / 11, 4.0f / 3};

const char16_t* const Chroma_Names[3] = {u"4:4:4", u"4:2:2", u"4:2:0"};
const char16_t* const Scan_Names[2] = {u"Progressive", u"Interlaced"};
const char16_t* const Interlacement_Names[2] = {u"PPF", u"Interlaced"};

const char16_t* Name_Of(const char16_t* const* names, std::int32_t count, std::int32_t index)
{
    return index >= 0 && index < count ? names[index] : u"";
}

} // namespace

Dirac_Source_Parameters DiracBaseVideoFormat_Defaults(std::uint32_t base_video_format)
{
    Dirac_Source_Parameters p;
    if (base_video_format >= std::size(Base_Formats))
        return p;
    const Base_Format_Row& row = Base_Formats[base_video_format];
    p.frame_width = row.Width;
    p.frame_height = row.Height;
    p.chroma_format = row.Chroma;
    p.source_sampling = row.Sampling;
    p.clean_width = row.Clean_Width;
    p.clean_height = row.Clean_Height;
    p.left_offset = row.Left_Offset;
    p.top_offset = 0;
    p.frame_rate = DiracFrameRate_Value(row.Frame_Rate_Index);
    p.pixel_aspect_ratio = DiracPixelAspectRatio_Value(row.Aspect_Index);
    return p;
}

float DiracFrameRate_Value(std::uint32_t index) { return Frame_Rates[index < std::size(Frame_Rates) ? index : 1]; }

float DiracPixelAspectRatio_Value(std::uint32_t index)
{
    return index < std::size(Aspect_Ratios) ? Aspect_Ratios[index] : 1.0f;
}

File_Dirac::File_Dirac()
{
    Parser_Name = u"Dirac";
    Needs_Sync = true;
    Scan_Limit = 65536;
    Frame_Budget = 1;
    // A picture unit may be far larger than the hold limit: its body is skipped, so the
    // framework must not wait for all of it. The sequence header asks for its bytes.
    Wait_For_Whole_Element = false;
}

bool File_Dirac::Check_File_Header() { return Refuse_Foreign_Containers(); }

void File_Dirac::On_First_Sync()
{
    Source = Dirac_Source_Parameters{};
    Wanted_Parse_Codes[Sequence_Header] = true;
}

bool File_Dirac::Find_Sync_Point()
{
    while (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 4) {
        if (Is_Prefix(Buffer + Parse_Offset))
            break;
        // Every prefix holds two B in a row: looking at every second byte finds one.
        std::uint64_t at = Parse_Offset + 2;
        while (at < Buffer_Length && Buffer[at] != 0x42)
            at += 2;
        if (at >= Buffer_Length || Buffer[at - 1] == 0x42)
            --at;
        Parse_Offset = at;
    }
    if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 4)
        return true;
    // A partial prefix at the buffer end is kept for the next block.
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (Buffer_Length - Parse_Offset == 3 && std::memcmp(p, Prefix, 3) != 0)
        ++Parse_Offset;
    if (Buffer_Length - Parse_Offset == 2 && std::memcmp(Buffer + Parse_Offset, Prefix, 2) != 0)
        ++Parse_Offset;
    if (Buffer_Length - Parse_Offset == 1 && Buffer[Parse_Offset] != 0x42)
        ++Parse_Offset;
    return false;
}

bool File_Dirac::Verify_Sync_Point()
{
    if (Unwanted_Bytes_Left > 0) {
        // The rest of an unwanted unit: dropped up to the buffer end, never beyond it.
        const std::uint64_t left = Sat_Sub(Buffer_Length, Parse_Offset);
        const std::uint64_t dropped = Unwanted_Bytes_Left < left ? Unwanted_Bytes_Left : left;
        Parse_Offset += dropped;
        Unwanted_Bytes_Left -= dropped;
        if (Unwanted_Bytes_Left > 0)
            return false;
    }
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    if (!Is_Prefix(Buffer + Parse_Offset))
        In_Sync = false;
    if (In_Sync)
        return Skip_Unwanted_Parse_Units();
    return true;
}

void File_Dirac::On_Position_Reset() { Unwanted_Bytes_Left = 0; }

bool File_Dirac::Skip_Unwanted_Parse_Units()
{
    while (Buffer_Length - Parse_Offset >= 5 && Is_Prefix(Buffer + Parse_Offset)) {
        if (Wanted_Parse_Codes[Buffer[Parse_Offset + 4]])
            return true;
        if (Buffer_Length - Parse_Offset < Parse_Info_Size)
            return false; // next_parse_offset is not all there yet
        const std::uint8_t* p = Buffer + Parse_Offset;
        std::uint64_t next = std::uint64_t(p[5]) << 24 | std::uint32_t(p[6]) << 16 | std::uint32_t(p[7]) << 8 | p[8];
        // An offset shorter than the header says nothing: on past the header.
        if (next < Parse_Info_Size)
            next = Parse_Info_Size;
        // A unit that ends past the buffer: its bytes are dropped as they arrive (a jump
        // is refused before the format is recognised).
        if (next > Buffer_Length - Parse_Offset) {
            Unwanted_Bytes_Left = next - (Buffer_Length - Parse_Offset);
            Parse_Offset = Buffer_Length;
            return false;
        }
        Parse_Offset += next;
    }
    if (Buffer_Length - Parse_Offset == 4)
        return false;
    if (Buffer_Length - Parse_Offset >= 5)
        Distrust_Current_Element();
    In_Sync = false;
    return Find_Sync_Point();
}

void File_Dirac::Read_Element_Header()
{
    std::uint8_t parse_code;
    std::uint32_t next_parse_offset, previous_parse_offset;
    Pass_Bytes_Strict(4);
    Take_U8(parse_code);
    Take_U32_BE(next_parse_offset);
    Take_U32_BE(previous_parse_offset);
    Set_Element_Id(parse_code);
    if (parse_code == End_Of_Sequence && next_parse_offset == 0)
        next_parse_offset = Parse_Info_Size;
    Set_Element_Total_Size(next_parse_offset);
}

void File_Dirac::Read_Element_Body()
{
    const std::uint64_t code = Element_Id;
    if (code == Sequence_Header) {
        Read_Sequence_Header();
    } else if (Is_Picture_Code(code)) {
        Read_Picture();
    } else if (code == End_Of_Sequence) {
        if (!Continue_After_Sequence_End) {
            Known_Ids.clear();
            Confirm_Format();
            Enough_Seen();
        }
    } else if (code == Auxiliary_Data || code == Padding) {
        Pass_Whole_Element();
    } else {
        Pass_Rest_Of_Element();
    }
}

void File_Dirac::Read_Sequence_Header()
{
    // Units need not be whole to be passed over; this one is read.
    if (!Current_Element_Is_Whole()) {
        Ask_More_Data();
        return;
    }
    std::uint32_t version_major, ignored;
    Bits_Start();
    Take_ExpGolomb_Interleaved(version_major);
    Take_ExpGolomb_Interleaved(ignored); // version_minor
    Take_ExpGolomb_Interleaved(ignored); // profile
    Take_ExpGolomb_Interleaved(ignored); // level
    if (version_major <= 2) {
        std::uint32_t base_video_format;
        Take_ExpGolomb_Interleaved(base_video_format);
        Dirac_Source_Parameters s = DiracBaseVideoFormat_Defaults(base_video_format);
        bool flag, custom_dimensions;
        Take_Bit(custom_dimensions);
        if (custom_dimensions) {
            Take_ExpGolomb_Interleaved(s.frame_width);
            Take_ExpGolomb_Interleaved(s.frame_height);
        }
        std::uint32_t value;
        Take_Bit(flag); // custom_chroma_format_flag
        if (flag) {
            Take_ExpGolomb_Interleaved(value);
            s.chroma_format = value > 0x7FFFFFFF ? -1 : std::int32_t(value);
        }
        Take_Bit(flag); // custom_scan_format_flag
        if (flag) {
            Take_ExpGolomb_Interleaved(value);
            s.source_sampling = value > 0x7FFFFFFF ? -1 : std::int32_t(value);
        }
        // Index 0 gives a ratio of its own; a denominator of 0 leaves the value unknown.
        auto ratio = [this](std::uint32_t limit, float (*table)(std::uint32_t)) {
            std::uint32_t index, numerator, denominator;
            Take_ExpGolomb_Interleaved(index);
            if (index == 0) {
                Take_ExpGolomb_Interleaved(numerator);
                Take_ExpGolomb_Interleaved(denominator);
                return denominator != 0 ? float(numerator) / float(denominator) : 0.0f;
            }
            return index <= limit ? table(index) : 0.0f;
        };
        Take_Bit(flag); // custom_frame_rate_flag
        if (flag)
            s.frame_rate = ratio(10, DiracFrameRate_Value);
        Take_Bit(flag); // custom_pixel_aspect_ratio_flag
        if (flag)
            s.pixel_aspect_ratio = ratio(6, DiracPixelAspectRatio_Value);
        Take_Bit(flag); // custom_clean_area_flag
        if (flag) {
            Take_ExpGolomb_Interleaved(s.clean_width);
            Take_ExpGolomb_Interleaved(s.clean_height);
            Take_ExpGolomb_Interleaved(s.left_offset);
            Take_ExpGolomb_Interleaved(s.top_offset);
        } else if (custom_dimensions) {
            // Without a clean area of its own, a custom frame is clean whole; otherwise
            // the base format's clean area stands (format 8: 704 of 720 samples).
            s.clean_width = s.frame_width;
            s.clean_height = s.frame_height;
        }
        Take_Bit(flag); // custom_signal_range_flag
        if (flag) {
            Take_ExpGolomb_Interleaved(value);
            if (value == 0)
                for (int i = 0; i < 4; ++i)
                    Take_ExpGolomb_Interleaved(ignored);
        }
        Take_Bit(flag); // custom_colour_spec_flag
        if (flag) {
            Take_ExpGolomb_Interleaved(value);
            if (value == 0)
                for (int i = 0; i < 3; ++i) {
                    Take_Bit(flag);
                    if (flag)
                        Take_ExpGolomb_Interleaved(ignored);
                }
        }
        Take_ExpGolomb_Interleaved(ignored); // picture_coding_mode
        Source = s;
    }
    Bits_Stop();
    Pass_Rest_Of_Element();
    if (!Current_Element_Is_Sound())
        return;
    Sequence_Header_Read = true;
    for (std::uint8_t code : Picture_Codes)
        Wanted_Parse_Codes[code] = true;
    Wanted_Parse_Codes[End_Of_Sequence] = true;
    Wanted_Parse_Codes[Auxiliary_Data] = true;
    Wanted_Parse_Codes[Padding] = true;
}

void File_Dirac::Read_Picture()
{
    Pass_Rest_Of_Element();
    if (Current_Element_Is_Sound()) {
        if (Input_Size != All_Ones && Current_Entry().End == Input_Size)
            Frame_Budget = Frame_Count;
        ++Frame_Count;
        ++Frame_Count_This_Block;
    }
    if (Frame_Count >= Frame_Budget && Count_Items(Stream_Video) == 0) {
        Known_Ids.clear();
        Confirm_Format();
        Enough_Seen();
    }
}

void File_Dirac::On_Input_End()
{
    // A stream cut before its first picture ends (or that has none): the sequence
    // header, read soundly (its prefix and parse info checked), describes it.
    if (Sequence_Header_Read)
        Confirm_Format();
}

void File_Dirac::On_Conclude()
{
    // The table keeps its entries: a parser reset and fed again is not synchronised a
    // first time again, and starts over from the sequence header.
    if (!File_Name.empty()) {
        Wanted_Parse_Codes.fill(false);
        Wanted_Parse_Codes[Sequence_Header] = true;
    }
}

void File_Dirac::On_Populate_Streams()
{
    Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"Dirac");
    Put_Field_Named(Stream_Video, 0, "Codec", u"Dirac");
    const Dirac_Source_Parameters& s = Source;
    if (s.clean_width != 0)
        Put_Field_Named_U32(Stream_Video, 0, "Width", s.clean_width);
    if (s.clean_height != 0)
        Put_Field_Named_U32(Stream_Video, 0, "Height", s.clean_height);
    if (s.pixel_aspect_ratio != 0) {
        Put_Field_Named(Stream_Video, 0, "PixelAspectRatio", WideText::Text_Of_F64(s.pixel_aspect_ratio, 3), true);
        if (s.clean_height != 0)
            Put_Field_Named(Stream_Video, 0, "DisplayAspectRatio",
                            WideText::Text_Of_F64(double(s.pixel_aspect_ratio) * s.clean_width / s.clean_height, 3),
                            true);
    }
    if (s.frame_rate != 0)
        Put_Field_Named_F32(Stream_Video, 0, "FrameRate", s.frame_rate, 3);
    Put_Field_Named(Stream_Video, 0, "Colorimetry", Name_Of(Chroma_Names, 3, s.chroma_format));
    Put_Field_Named(Stream_Video, 0, "ScanType", Name_Of(Scan_Names, 2, s.source_sampling));
    Put_Field_Named(Stream_Video, 0, "Interlacement", Name_Of(Interlacement_Names, 2, s.source_sampling));
}

} // namespace QuorvintaLib
