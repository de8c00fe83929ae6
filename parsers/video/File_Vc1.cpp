// File_Vc1: construction, the file-header check, synchronisation on start codes with
// the skipping of unwanted ones, the element framing and dispatch, the cutting into
// demux frames, the stream description and the conclusion.
#include "parsers/video/File_Vc1.h"

#include <string>

#include "config/Options_PerFile.h"
#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Parser_Code = 0x82;
constexpr std::uint64_t First_Sync_Search_Limit = 65536;

constexpr std::uint8_t Frame_Code = 0x0D;
constexpr std::uint8_t Sequence_Header_Code = 0x0F;
// The element id of a raw block that goes on with the frame of the block before: no
// start code has this value.
constexpr std::uint64_t Frame_Rest_Id = 0x100;

// By aspect_ratio code (SMPTE 421M table 7).
constexpr float Pixel_Aspect_Ratios[16] = {1.0f,         1.0f,         12.0f / 11,  10.0f / 11,
                                           16.0f / 11,   40.0f / 33,   24.0f / 11,  20.0f / 11,
                                           32.0f / 11,   80.0f / 33,   18.0f / 11,  15.0f / 11,
                                           64.0f / 33,   160.0f / 99,  1.0f,        0.0f};

constexpr std::uint32_t Frame_Rate_Numerators[8] = {0, 24000, 25000, 30000, 50000, 60000, 48000, 72000};

const char16_t* const Profile_Names[4] = {u"Simple", u"Main", u"Complex", u"Advanced"};

// The pulldown patterns of the field flags, two characters per frame in display order.
constexpr const char* Pulldown_2_3[] = {"T2T3B2B3T2T3B2B3", "B2B3T2T3B2B3T2T3"};
constexpr const char* Pulldown_2_2_3[] = {"T2T2T2T2T2T2T2T2T2T2T2T3B2B2B2B2B2B2B2B2B2B2B2B3",
                                          "B2B2B2B2B2B2B2B2B2B2B2B3T2T2T2T2T2T2T2T2T2T2T2T3"};

bool Contains_Either(const std::string& text, const char* const (&patterns)[2])
{
    return text.find(patterns[0]) != std::string::npos || text.find(patterns[1]) != std::string::npos;
}

} // namespace

std::uint32_t Vc1FrameRate_Numerator(std::uint8_t frameratenr)
{
    return frameratenr < 8 ? Frame_Rate_Numerators[frameratenr] : 0;
}

std::uint32_t Vc1FrameRate_Denominator(std::uint8_t frameratedr)
{
    return frameratedr == 1 ? 1000 : frameratedr == 2 ? 1001 : 0;
}

float Vc1PixelAspectRatio_Value(std::uint8_t aspect_ratio) { return Pixel_Aspect_Ratios[aspect_ratio & 0x0F]; }

File_Vc1::File_Vc1()
{
    Parser_Name = u"VC-1";
    Needs_Sync = true;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    Level_Source_Ids[0] = Parser_Code;
    Level_Id_Digits[0] = 0;
    Scan_Limit = First_Sync_Search_Limit;
    Frame_Number = 0;
    Frame_Budget = 30;
}

// ---- File header and synchronisation ------------------------------------------------

bool File_Vc1::Check_File_Header()
{
    if (!Refuse_Foreign_Containers())
        return false;
    if (!Needs_Sync) {
        // No synchronisation step will run: its first-time work is done here.
        On_First_Sync();
        First_Sync_Position = Buffer_Start;
    }
    return true;
}

bool File_Vc1::Find_Sync_Point() { return Sync_On_Start_Code(); }

bool File_Vc1::Verify_Sync_Point()
{
    // Sequence headers are the seek points.
    return Start_Code_Framing::Verify_Sync_Point(*this, Wanted_Start_Codes.data(), Sequence_Header_Code);
}

bool File_Vc1::Skip_Unwanted_Start_Codes()
{
    return Start_Code_Framing::Skip_Unwanted_Start_Codes(*this, Wanted_Start_Codes.data());
}

void File_Vc1::On_First_Sync()
{
    Top_Field_First_Count = Bottom_Field_First_Count = 0;
    Coding_Mode_Counts.fill(0);
    if (Frame_Number == All_Ones)
        Frame_Number = 0;
    Sequence = Vc1_Sequence_Values{};
    Sequence_Restart = true;
    Field_Pattern_Key = 0;
    if (!Is_Child)
        Frame_Info.Decode_Time = 0;
    Wanted_Start_Codes.fill(false);
    Wanted_Start_Codes[Sequence_Header_Code] = true;
}

void File_Vc1::On_Position_Reset()
{
    Reference_Frames_Seen = 0;
    Sequence_Restart = true;
}

// ---- Elements -----------------------------------------------------------------------

void File_Vc1::Read_Element_Header()
{
    if (Wmv3_Header_Mode) {
        Set_Element_Total_Size(Buffer_Length - Parse_Offset);
        Set_Element_Id(Sequence_Header_Code);
        return;
    }
    const std::uint64_t left = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    if (Raw_Frames) {
        const std::uint8_t* p = Buffer + Parse_Offset;
        const bool prefixed = left >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1;
        if (!prefixed) {
            // The block is a frame, or the rest of the one the block before began.
            const bool rest = Raw_Frame_Open;
            Raw_Frame_Open = !Whole_Buffer_Elements;
            Set_Element_Total_Size(left);
            Set_Element_Id(rest ? Frame_Rest_Id : Frame_Code);
            return;
        }
        Raw_Frame_Open = false;
    }
    if (left >= 4)
        Current_Start_Code = Buffer[Parse_Offset + 3];
    // Only the head of a frame is read, the synchronisation skipping the rest; without
    // synchronisation (raw frames) the frame runs to the next start code.
    Start_Code_Framing::Read_Element_Header(*this, Whole_Buffer_Elements, Raw_Frames ? -1 : Frame_Code);
}

bool File_Vc1::Find_Element_End()
{
    return Start_Code_Framing::Find_Element_End(*this, Whole_Buffer_Elements, Frame_Code);
}

void File_Vc1::Read_Element_Body()
{
    const std::uint64_t code = Element_Id;
    if (code == Frame_Code)
        Read_Frame_Header();
    else if (code == 0x0E)
        Read_Entry_Point();
    else if (code == Sequence_Header_Code)
        Read_Sequence_Header();
    else if (code == 0x0A || code == 0x0B || code == 0x0C || (code >= 0x1B && code <= 0x1F) || code == Frame_Rest_Id)
        Pass_Rest_Of_Element(); // end of sequence, slice, field, user data, the rest of a raw frame
    else
        Distrust_Current_Element();
}

// ---- Demux cutting ------------------------------------------------------------------

bool File_Vc1::Cut_Demux_Frame()
{
    std::uint64_t end = All_Ones, searched = 0;
    if (!Start_Code_Framing::Find_Demux_Unit_End(*this, Frame_Code, Sequence_Header_Code, end, searched))
        return true;
    const bool begins_sequence = Buffer[Parse_Offset + 3] == Sequence_Header_Code;
    // Only the advanced profile has start codes (SMPTE 421M annex E): a unit of a stream
    // not recognised yet vouches for it by a sequence header of that profile, of a
    // level it defines (0 to 4) and of 4:2:0 (COLORDIFF_FORMAT 1), and by its frame.
    const std::uint8_t* header = Buffer + Parse_Offset + 4;
    const bool vouched = Is_Recognised()
                         || (begins_sequence && Sequence_Restart && Buffer_Length - Parse_Offset >= 5
                             && header[0] >> 6 == 3 && (header[0] >> 3 & 7) <= 4 && (header[0] >> 1 & 3) == 1);
    const auto settled = Start_Code_Framing::Settle_Frame_End(*this, end, searched, vouched);
    if (settled == Start_Code_Framing::Settled::Wait)
        return false;
    if (settled == Start_Code_Framing::Settled::Dropped)
        return true;
    Emit_Cut_Frame(begins_sequence ? 1 : 0);
    return true;
}

// ---- Description and conclusion -----------------------------------------------------

void File_Vc1::On_Populate_Streams()
{
    const Vc1_Sequence_Values& s = Sequence;
    float pixel_aspect_ratio = Vc1PixelAspectRatio_Value(s.aspect_ratio);
    // ASPECT_HORIZ_SIZE and ASPECT_VERT_SIZE code each term of the ratio minus one
    // (SMPTE 421M 6.1.14.3.2 and 6.1.14.3.3), as DISP_HORIZ_SIZE codes the width.
    if ((s.aspect_ratio & 0x0F) == 15)
        pixel_aspect_ratio = (float(s.aspect_horiz_size) + 1) / (float(s.aspect_vert_size) + 1);

    const std::uint32_t v = std::uint32_t(Create_Stream(Stream_Video));
    Put_Field_Named(Stream_Video, v, "Format", u"VC-1");
    Put_Field_Named(Stream_Video, v, "Codec", Wmv3_Header_Mode ? u"WMV3" : u"VC-1");
    Put_Field_Named(Stream_Video, v, "BitDepth", u"8");

    WideText profile;
    if (s.profile < 4) {
        profile = Profile_Names[s.profile];
        if (s.profile == 3 && s.level != 0xFF)
            profile += WideText(u"@L") + WideText::Text_Of_Utf8(std::to_string(s.level));
    }
    Put_Field_Named(Stream_Video, v, "Format_Profile", profile);
    Put_Field_Named(Stream_Video, v, "Codec_Profile", profile);
    Put_Field_Named(Stream_Video, v, "Colorimetry", s.colordiff_format == 1 ? u"4:2:0" : u"");
    if (s.max_coded_width && s.max_coded_height) {
        Put_Field_Named_U32(Stream_Video, v, "Width", 2u * s.max_coded_width + 2);
        Put_Field_Named_U32(Stream_Video, v, "Height", 2u * s.max_coded_height + 2);
    }
    if (pixel_aspect_ratio != 0)
        Put_Field_Named(Stream_Video, v, "PixelAspectRatio", WideText::Text_Of_F64(pixel_aspect_ratio, 3), true);
    if (Header_Frame_Rate != 0)
        Put_Field_Named_F32(Stream_Video, v, "FrameRate", Header_Frame_Rate, 3);

    const std::uint64_t interlaced_frames = Coding_Mode_Counts[1] + Coding_Mode_Counts[2];
    const char16_t* scan = u"Mixed";
    if (!s.interlace || interlaced_frames == 0)
        scan = u"Progressive";
    else if (Coding_Mode_Counts[0] == 0)
        scan = u"Interlaced";
    Put_Field_Named(Stream_Video, v, "ScanType", scan);
    Put_Field_Named(Stream_Video, v, "Interlacement",
                    scan[0] == u'P' ? u"PPF" : scan[0] == u'I' ? u"Interlaced" : u"Mixed");
    if (Frame_Count != 0 && s.interlace)
        Put_Field_Named(Stream_Video, v, "ScanOrder", Bottom_Field_First_Count ? u"BFF" : u"TFF", true);

    std::string pattern;
    for (const auto& [key, pair] : Field_Pattern) {
        pattern += pair.first ? 'T' : 'B';
        pattern += pair.second ? '3' : '2';
    }
    if (pattern.find('3') != std::string::npos) {
        const auto pulldown = [&](const char16_t* order, float factor) {
            Put_Field_Named(Stream_Video, v, "ScanOrder", order, true);
            Put_Field_Named(Stream_Video, v, "FrameRate", WideText::Text_Of_F64(Header_Frame_Rate * factor, 3), true);
            Put_Field_Named(Stream_Video, v, "ScanType", u"Progressive", true);
            Put_Field_Named(Stream_Video, v, "Interlacement", u"PPF", true);
        };
        if (Contains_Either(pattern, Pulldown_2_3))
            pulldown(u"2:3 Pulldown", 24.0f / 30);
        if (Contains_Either(pattern, Pulldown_2_2_3))
            pulldown(u"2:2:2:2:2:2:2:2:2:2:2:3 Pulldown", 24.0f / 25);
    }
    for (std::uint32_t size : Buffer_Sizes)
        Put_Field_Named_U32(Stream_Video, v, "BufferSize", size);
}

void File_Vc1::On_Conclude()
{
    if (Last_Show_Time > First_Show_Time && Count_Items(Stream_Video) > 0)
        Put_Field_Named_U64(Stream_Video, 0, "Duration",
                            Round_Half_Up(double(Last_Show_Time - First_Show_Time) / 1000000.0));
    const Vc1_Sequence_Values& s = Sequence;
    if (!s.framerate_flag)
        return;
    if (s.framerateind) {
        Set_Index_Frequency(std::uint64_t(s.framerateexp) + 1, 32);
    } else {
        const std::uint32_t numerator = Vc1FrameRate_Numerator(s.frameratenr);
        const std::uint32_t denominator = Vc1FrameRate_Denominator(s.frameratedr);
        if (denominator != 0 && numerator != 0)
            Set_Index_Frequency(numerator, denominator);
    }
}

} // namespace QuorvintaLib
