/*
 * Reads AVS video elements framed by start codes and turns the collected header values into one
 * Video stream. Read_Element_Body picks a reader by Element_Id; the sequence header supplies the
 * sizes, rates and the low_delay flag that picture parsing depends on, and each picture header
 * adds to the frame and scan counters. Wanted_Start_Codes widens as headers arrive, from sequence
 * and system codes to picture-level codes and then slices, while Known_Ids is rewritten to the ids
 * expected next. The format is confirmed once Frame_Count reaches Frame_Budget, or at the end of
 * the input if at least one picture was seen.
 */
#include "parsers/video/File_AvsV.h"

#include <cstring>
#include <string>

#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Sequence_Header_Code = 0xB0;
constexpr std::uint8_t Sequence_End_Code = 0xB1;
constexpr std::uint8_t User_Data_Code = 0xB2;
constexpr std::uint8_t I_Picture_Code = 0xB3;
constexpr std::uint8_t Extension_Code = 0xB5;
constexpr std::uint8_t Pb_Picture_Code = 0xB6;
constexpr std::uint8_t Last_Slice_Code = 0xAF;
constexpr std::uint8_t First_System_Code = 0xB9;

// By frame_rate_code and aspect_ratio (GB/T 20090.2 tables 7.2 and 7.3).
constexpr float Frame_Rates[16] = {0, 24000.0f / 1001, 24, 25, 30000.0f / 1001, 30, 50, 60000.0f / 1001, 60};
// Positions without an initialiser are 0, which On_Populate_Streams takes as no known ratio. Entry
// 1 is reported as a pixel aspect ratio, not as a display ratio.
constexpr float Display_Aspect_Ratios[16] = {0, 1.0f, 4.0f / 3, 16.0f / 9, 2.21f};

const char16_t* const Standard_Names[8] = {u"Component", u"PAL", u"NTSC", u"SECAM", u"MAC", u"", u"", u""};

struct Level_Row {
    std::uint8_t Level;
    const char16_t* Name;
};
constexpr Level_Row Level_Names[] = {{0x00, u""},     {0x10, u"@2.0"}, {0x20, u"@4.0"},
                                     {0x22, u"@4.2"}, {0x40, u"@6.0"}, {0x42, u"@6.2"}};

WideText Decimal(unsigned value)
{
    const std::string digits = std::to_string(value);
    return WideText::Text_Of_Utf8(digits);
}

// Every byte accepted by Text_End_Byte is also accepted here, so once Read_User_Data has found an
// end, its backward scan takes in at least that byte.
bool Text_Byte(std::uint8_t b) { return b >= 0x20 && b <= 0x7D; }
// Bytes that may end an encoder text: printable, but no letter-less tail of ":;<=>?@".
bool Text_End_Byte(std::uint8_t b) { return (b >= 0x20 && b <= 0x39) || (b >= 0x41 && b <= 0x7D); }

} // namespace

WideText AvsvProfile_Name(std::uint8_t profile_id) { return profile_id == 0x20 ? WideText(u"Base") : Decimal(profile_id); }

// Listed levels come from the table, and others fall through to their number: 0x30 becomes "@48".
WideText AvsvLevel_Name(std::uint8_t level_id)
{
    for (const Level_Row& row : Level_Names)
        if (row.Level == level_id)
            return WideText(row.Name);
    WideText text = u"@";
    text += Decimal(level_id);
    return text;
}

// Scan_Limit is what Read_System_Start_Code compares Bytes_Parsed with. Frame_Budget is only the
// starting value: Read_Picture_Header lowers it when a picture ends the input.
File_AvsV::File_AvsV()
{
    Parser_Name = u"AVS Video";
    Needs_Sync = true;
    Scan_Limit = 65536;
    Frame_Budget = 30;
}

bool File_AvsV::Check_File_Header() { return Refuse_Foreign_Containers(); }

bool File_AvsV::Find_Sync_Point() { return Sync_On_Start_Code(); }

bool File_AvsV::Verify_Sync_Point()
{
    return Start_Code_Framing::Verify_Sync_Point(*this, Wanted_Start_Codes.data(), -1);
}

// Uses the same table as Verify_Sync_Point, so opening a code in Wanted_Start_Codes affects both
// operations.
bool File_AvsV::Skip_Unwanted_Start_Codes()
{
    return Start_Code_Framing::Skip_Unwanted_Start_Codes(*this, Wanted_Start_Codes.data());
}

void File_AvsV::Want_First_Sync_Codes()
{
    Wanted_Start_Codes[Sequence_Header_Code] = true;
    // The counter is wider than a byte on purpose: an 8-bit one would wrap from 0xFF to 0 and the
    // loop would not end.
    for (unsigned code = First_System_Code; code <= 0xFF; ++code)
        Wanted_Start_Codes[code] = true;
}

void File_AvsV::On_First_Sync()
{
    Progressive_Frames = Top_Field_First_Count = Bottom_Field_First_Count = 0;
    Bit_Rate = 0;
    horizontal_size = vertical_size = display_horizontal_size = display_vertical_size = 0;
    profile_id = level_id = chroma_format = aspect_ratio = frame_rate_code = 0;
    progressive_sequence = low_delay = false;
    // The declared default is restored, and it stays in force for streams without a sequence
    // display extension.
    video_format = 5;
    Want_First_Sync_Codes();
}

void File_AvsV::Read_Element_Header() { Start_Code_Framing::Read_Element_Header(*this, Whole_Buffer_Elements); }

// The order of tests matters: slices fill the whole range 0x00 to 0xAF, single codes follow, and
// 0xB9 and above are system codes. 0xB7 has no reader here.
void File_AvsV::Read_Element_Body()
{
    const std::uint64_t code = Element_Id;
    if (code <= Last_Slice_Code)
        Read_Slice();
    else if (code == Sequence_Header_Code)
        Read_Sequence_Header();
    else if (code == Sequence_End_Code)
        Read_Sequence_End();
    else if (code == User_Data_Code)
        Read_User_Data();
    else if (code == I_Picture_Code || code == Pb_Picture_Code)
        Read_Picture_Header();
    else if (code == Extension_Code)
        Read_Extension();
    else if (code >= First_System_Code)
        Read_System_Start_Code();
    else if (code != 0xB7)
        Pass_Rest_Of_Element(); // 0xB4, 0xB8
    Confirm_At_File_End();
}

// Covers short inputs that end before Frame_Budget is reached. The current element must end
// exactly at Input_Size, an Input_Size of All_Ones does not count as an end, and an existing Video
// stream prevents a second confirmation.
void File_AvsV::Confirm_At_File_End()
{
    if (Input_Size != All_Ones && Current_Entry().End == Input_Size && Frame_Count > 0
        && Count_Items(Stream_Video) == 0) {
        Confirm_Format();
        Enough_Seen();
    }
}

// Moves Element_Cursor over zero bytes and distrusts the element if it stops before the end. An
// empty remainder passes.
void File_AvsV::Check_Tail()
{
    while (Element_Cursor < Element_Length && Buffer[Parse_Offset + Element_Cursor] == 0)
        ++Element_Cursor;
    if (Element_Cursor != Element_Length)
        Distrust_Current_Element();
}

// Bits_Stop comes first because the checks after it work on whole bytes at Element_Cursor. A
// remainder of 0x80 0x00 passes: the first byte has its top bit set and is stepped over, the
// second is padding. A remainder starting with 0x40 is distrusted at once.
void File_AvsV::End_Header()
{
    Bits_Stop();
    if (Element_Cursor < Element_Length) {
        if (!(Buffer[Parse_Offset + Element_Cursor] & 0x80)) {
            Distrust_Current_Element();
            return;
        }
        ++Element_Cursor;
    }
    Check_Tail();
}

// Such codes are distrusted wherever they appear. Trust_Budget is emptied before the call that
// distrusts the element, so that call already meets the empty budget.
void File_AvsV::Read_System_Start_Code()
{
    // A program stream's pack and PES headers, say: long past the scan limit without a
    // single picture, the stream is not AVS video.
    if (Frame_Count == 0 && Bytes_Parsed > Scan_Limit)
        Trust_Budget = 0;
    Distrust_Current_Element();
}

// Slice content is passed over unread. What counts is the id check: Read_Sequence_Header does not
// list slices and Read_Picture_Header does, so a slice is expected only after a picture.
void File_AvsV::Read_Slice()
{
    Pass_Rest_Of_Element();
    Check_Tail();
    Distrust_If_Id_Unlisted();
}

void File_AvsV::Read_Sequence_Header()
{
    std::uint32_t bit_rate_lower = 0, bit_rate_upper = 0;
    Take_U8(profile_id);
    Take_U8(level_id);
    Bits_Start();
    Take_Bit(progressive_sequence);
    Take_Bits_U16(14, horizontal_size);
    Take_Bits_U16(14, vertical_size);
    Take_Bits_U8(2, chroma_format);
    Pass_Bits(3); // sample_precision
    Take_Bits_U8(4, aspect_ratio);
    Take_Bits_U8(4, frame_rate_code);
    Take_Bits_U32(18, bit_rate_lower);
    // A marker bit that must be 1 separates the two halves of the bit rate, so bit_rate_lower has
    // to be held until the upper part is read.
    Expect_Bit_One();
    Take_Bits_U32(12, bit_rate_upper);
    Take_Bit(low_delay);
    Expect_Bit_One();
    Pass_Bits_Long(18); // bbv_buffer_size
    Pass_Bits(3);
    // The upper 12 bits go above the lower 18: upper 1 and lower 4 give 262144 + 4 = 262148. The
    // result needs at most 30 bits and fits the field.
    Bit_Rate = bit_rate_upper << 18 | bit_rate_lower;
    End_Header();
    if (!Current_Element_Is_Sound())
        return;
    Known_Ids = {User_Data_Code, I_Picture_Code, Extension_Code};
    for (unsigned code = Sequence_End_Code; code <= 0xB8; ++code)
        Wanted_Start_Codes[code] = true;
    Sequence_Header_Seen = true;
}

void File_AvsV::Read_Sequence_End()
{
    Check_Tail();
    // After a sequence end only a new sequence header is expected. A distrusted end code leaves
    // the earlier expectations in place.
    if (Current_Element_Is_Sound())
        Known_Ids = {Sequence_Header_Code};
}

void File_AvsV::Read_Extension()
{
    std::uint8_t identifier = 0;
    Bits_Start();
    Take_Bits_U8(4, identifier);
    switch (identifier) {
    // With the 4-bit identifier this comes to 40 bits, or 64 with the colour description, so both
    // forms end on a byte boundary as End_Header needs.
    case 2: { // sequence display extension
        bool colour_description = false;
        Take_Bits_U8(3, video_format);
        Pass_Bit(); // sample_range
        Take_Bit(colour_description);
        if (colour_description)
            Pass_Bits_Long(24);
        Take_Bits_U16(14, display_horizontal_size);
        Expect_Bit_One();
        Take_Bits_U16(14, display_vertical_size);
        Pass_Bits(2);
        break;
    }
    // Nothing is kept from this extension; the marker bits are still checked to tell a real one
    // from stray data. It is 88 bits long, identifier included.
    case 4: // copyright extension
        Pass_Bits_Long(1 + 8 + 1 + 7);
        Expect_Bit_One();
        Pass_Bits_Long(20);
        Expect_Bit_One();
        Pass_Bits_Long(22);
        Expect_Bit_One();
        Pass_Bits_Long(22);
        break;
    case 11: { // camera parameters extension
        Pass_Bits(8);
        // Field widths in stream order, each field preceded by a marker bit that must be 1.
        static constexpr std::uint8_t Field_Bits[16] = {22, 22, 22, 22, 16, 16, 16, 16, 16, 16, 22, 22, 22, 22, 22, 22};
        for (std::uint8_t bits : Field_Bits) {
            Expect_Bit_One();
            Pass_Bits_Long(bits);
        }
        Expect_Bit_One();
        Pass_Bits_Long(32);
        break;
    }
    // An unknown extension is passed whole: 4 more bits complete the first byte, and the rest is
    // skipped bytewise. The bit reader is then reopened because End_Header starts by closing it.
    default:
        Pass_Bits(4);
        Bits_Stop();
        Pass_Rest_Of_Element();
        Bits_Start();
        break;
    }
    End_Header();
    if (Current_Element_Is_Sound())
        Distrust_If_Id_Unlisted();
}

// Finds the last printable run in the data and keeps it as the encoder's name. For "2004 - Enc
// 1.2" followed by a zero byte, e stops after the final 2, s goes back to the start, and the
// leading year, spaces and dash are dropped, leaving "Enc 1.2". The exact run "3ivx" is exempt, or
// it would lose its first digit.
void File_AvsV::Read_User_Data()
{
    const std::uint8_t* b = Buffer + Parse_Offset;
    const std::uint64_t n = Element_Length;
    std::uint64_t e = n;
    while (e > 0 && !Text_End_Byte(b[e - 1]))
        --e;
    // Data without a usable text byte is passed over without distrust and leaves Library_Text as
    // it was.
    if (e == 0) {
        Pass_Rest_Of_Element();
        return;
    }
    std::uint64_t s = e;
    while (s > 0 && Text_Byte(b[s - 1]))
        --s;
    // Leading digits, spaces and punctuation (a year, a dash) are no part of the name.
    if (!(e - s == 4 && std::memcmp(b + s, "3ivx", 4) == 0))
        while (s < n && b[s] <= 0x40)
            ++s;
    WideText text;
    Pass_Bytes(s);
    // Stripping is bounded by the element and not by the text, so a run without letters can push s
    // beyond e; that distrusts the element. With s equal to e the text simply stays empty.
    if (s < e)
        Take_Text_Local(e - s, text);
    else if (s > e)
        Distrust_Current_Element();
    Pass_Rest_Of_Element();
    Check_Tail();
    if (!Current_Element_Is_Sound())
        return;
    Distrust_If_Id_Unlisted();
    // Texts of three characters or fewer are ignored, so they do not replace a longer one found
    // earlier.
    if (text.size() > 3)
        Library_Text = text;
}

void File_AvsV::Read_Picture_Header()
{
    const bool intra = Element_Id == I_Picture_Code;
    // For a picture that ends the input, the budget becomes the count before this picture. With 7
    // pictures already counted it is 7, the increment makes 8, and the test at the end of the
    // method is met.
    if (Input_Size != All_Ones && Current_Entry().End == Input_Size)
        Frame_Budget = Frame_Count;
    ++Frame_Count;

    // picture_structure starts as true because a progressive frame has no such bit and must be
    // treated as a whole frame in the conditions below.
    bool progressive_frame = false, picture_structure = true, top_field_first = false, flag = false;
    std::uint8_t picture_coding_type = 0;
    Bits_Start();
    Pass_Bits(16); // bbv_delay
    if (intra) {
        Take_Bit(flag); // time_code_flag
        if (flag)
            Pass_Bits_Long(24);
    } else {
        Take_Bits_U8(2, picture_coding_type);
    }
    Pass_Bits(8); // picture_distance
    // The field is present only when the last sequence header set low_delay; a stale flag would
    // shift every bit after this point.
    if (low_delay)
        Pass_ExpGolomb_Unsigned(); // bbv_check_times
    Take_Bit(progressive_frame);
    if (!progressive_frame) {
        Take_Bit(picture_structure);
        if (!intra && picture_structure)
            Pass_Bit(); // advanced_pred_mode_disable
    }
    Take_Bit(top_field_first);
    Pass_Bit(); // repeat_first_field
    Pass_Bit(); // fixed_picture_qp
    Pass_Bits(6); // picture_qp
    if (intra) {
        if (!progressive_frame && !picture_structure)
            Pass_Bit(); // skip_mode_flag
    } else if (!(picture_coding_type == 2 && picture_structure)) {
        Pass_Bit(); // picture_reference_flag
    }
    Pass_Bits(4); // reserved_bits
    if (!intra)
        Pass_Bit(); // skip_mode_flag
    // The same variable holds two flags in turn. A set disable flag means no filter parameters
    // follow, and the offsets are read only to keep the position.
    Take_Bit(flag); // loop_filter_disable
    if (!flag) {
        Take_Bit(flag); // loop_filter_parameter_flag
        if (flag) {
            std::int32_t offset;
            Take_ExpGolomb_Signed(offset); // alpha_c_offset
            Take_ExpGolomb_Signed(offset); // beta_offset
        }
    }
    Bits_Stop();
    Pass_Rest_Of_Element(); // the picture data
    Check_Tail();

    if (Current_Element_Is_Sound()) {
        // Pictures coded as separate fields raise neither field order counter, since
        // top_field_first is used only for whole interlaced frames.
        if (progressive_frame)
            ++Progressive_Frames;
        else if (picture_structure)
            ++(top_field_first ? Top_Field_First_Count : Bottom_Field_First_Count);
        // The check has to come before Known_Ids is cleared, as it concerns this picture's own id;
        // afterwards the set describes what may follow the picture.
        Distrust_If_Id_Unlisted();
        Known_Ids.clear();
        for (unsigned code = 0; code <= Last_Slice_Code; ++code) {
            Known_Ids.insert(code);
            Wanted_Start_Codes[code] = true;
        }
        Known_Ids.insert({Sequence_Header_Code, I_Picture_Code, Pb_Picture_Code});
    }
    // This stands outside the soundness test, so a distrusted picture can also complete the
    // budget. The stream count keeps confirmation from running twice.
    if (Frame_Count >= Frame_Budget && Count_Items(Stream_Video) == 0) {
        Confirm_Format();
        Enough_Seen();
    }
}

void File_AvsV::On_Conclude()
{
    // The table keeps its entries: a parser reset and fed again is not synchronised a
    // first time again, and starts over from the sequence header.
    if (!File_Name.empty()) {
        // Clearing has to come first; the other way round it would wipe out the codes that
        // Want_First_Sync_Codes opens.
        Wanted_Start_Codes.fill(false);
        Want_First_Sync_Codes();
    }
}

void File_AvsV::On_Populate_Streams()
{
    Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"AVS Video");
    Put_Field_Named(Stream_Video, 0, "Codec", u"AVS Video");
    const WideText profile = AvsvProfile_Name(profile_id) + AvsvLevel_Name(level_id);
    Put_Field_Named(Stream_Video, 0, "Format_Profile", profile);
    Put_Field_Named(Stream_Video, 0, "Codec_Profile", profile);
    Put_Field_Named_U32(Stream_Video, 0, "Width", horizontal_size);
    Put_Field_Named_U32(Stream_Video, 0, "Height", vertical_size);
    // The table value is halved unless progressive_sequence is set: code 6 gives 50, written as 25
    // for an interlaced sequence. The mask keeps the index within the 16 entries.
    const float frame_rate = Frame_Rates[frame_rate_code & 0x0F] / (progressive_sequence ? 1.0f : 2.0f);
    Put_Field_Named_F32(Stream_Video, 0, "FrameRate", frame_rate, 3);
    const float d = Display_Aspect_Ratios[aspect_ratio & 0x0F];
    if (aspect_ratio == 1) {
        Put_Field_Named(Stream_Video, 0, "PixelAspectRatio", WideText::Text_Of_F64(1.0, 3), true);
    } else if (d != 0) {
        double ratio = d;
        // Scales the table ratio by the coded shape relative to the display shape. For 1440x1080
        // coded, 1920x1080 displayed and 16:9, that is 1.333 * 1.778 / 1.778 = 1.333. The tests
        // rule out each zero divisor; without a display extension the table ratio stands.
        if (display_horizontal_size != 0 && display_vertical_size != 0 && vertical_size != 0)
            ratio = double(horizontal_size) / vertical_size * d
                    / (double(display_horizontal_size) / display_vertical_size);
        Put_Field_Named(Stream_Video, 0, "DisplayAspectRatio", WideText::Text_Of_F64(ratio, 3), true);
    }
    Put_Field_Named(Stream_Video, 0, "Colorimetry",
                    chroma_format == 1 ? u"4:2:0" : chroma_format == 2 ? u"4:2:2" : u"");
    // Scan type is written only when the pictures agree. With 12 progressive frames out of 30
    // nothing is reported. Frame_Count also includes distrusted pictures, so one of those is
    // enough to break the equality.
    if (Frame_Count != 0 && (Progressive_Frames == 0 || Progressive_Frames == Frame_Count)) {
        if (progressive_sequence || Progressive_Frames == Frame_Count) {
            Put_Field_Named(Stream_Video, 0, "ScanType", u"Progressive");
            Put_Field_Named(Stream_Video, 0, "Interlacement", u"PPF");
        } else {
            Put_Field_Named(Stream_Video, 0, "ScanType", u"Interlaced");
            // A field order is named only if every counted interlaced frame had the same one;
            // mixed or absent counts give the plain "Interlaced" value.
            if (Top_Field_First_Count && !Bottom_Field_First_Count) {
                Put_Field_Named(Stream_Video, 0, "ScanOrder", u"TFF");
                Put_Field_Named(Stream_Video, 0, "Interlacement", u"TFF");
            } else if (Bottom_Field_First_Count && !Top_Field_First_Count) {
                Put_Field_Named(Stream_Video, 0, "ScanOrder", u"BFF");
                Put_Field_Named(Stream_Video, 0, "Interlacement", u"BFF");
            } else {
                Put_Field_Named(Stream_Video, 0, "Interlacement", u"Interlaced");
            }
        }
    }
    // Widened to 64 bits before multiplying, because a 30-bit value times 8 can need 33 bits.
    Put_Field_Named_U64(Stream_Video, 0, "BitRate_Nominal", std::uint64_t(Bit_Rate) * 8);
    Put_Field_Named(Stream_Video, 0, "Standard", Standard_Names[video_format & 7]);
    if (!Library_Text.empty()) {
        Put_Field_Named(Stream_Video, 0, "Encoded_Library", Library_Text);
        Put_Field_Named(Stream_Video, 0, "Encoded_Library/Name", WideText());
        Put_Field_Named(Stream_Video, 0, "Encoded_Library/Version", WideText());
        Put_Field_Named(Stream_Video, 0, "Encoded_Library/Date", WideText());
    }
}

} // namespace QuorvintaLib
