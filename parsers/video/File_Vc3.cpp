/*
 * Recognises VC-3 by a five-byte prefix, reads a few fields from the head of each frame and jumps
 * over the rest. Frame_Size_Of() derives the frame size from the compression id, and framing,
 * demux cutting and the bit rate all rest on it. Read_Element_Header() peeks at that id ahead of
 * the body, so Check_Element_Header() first asks for 44 bytes. The body's readers must run in
 * their given order, since each starts at the offset where the one before stopped.
 */
#include "parsers/video/File_Vc3.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Prefix[5] = {0x00, 0x00, 0x02, 0x80, 0x01};
constexpr std::uint64_t Prefix_Size = 5;
constexpr std::uint64_t Compression_Id_Offset = 40;
constexpr std::uint64_t Needed_Header_Bytes = 44; // through the compression id
constexpr std::uint64_t Header_Size = 640;

struct Frame_Size_Row {
    std::uint32_t Compression_Id;
    std::uint32_t Frame_Size;
};
// SMPTE ST 2019-1 table A.1 (compression ids and their coded frame sizes).
constexpr Frame_Size_Row Frame_Sizes[] = {
    {1235, 0xE0000}, {1238, 0xE0000}, {1241, 0xE0000}, {1243, 0xE0000}, {1237, 0x94000},
    {1242, 0x94000}, {1250, 0x70000}, {1251, 0x70000}, {1252, 0x4A000}, {1253, 0x2E000},
};

bool Is_Prefix(const std::uint8_t* p) { return std::memcmp(p, Prefix, Prefix_Size) == 0; }

// The bytes are widened before the shift, because a promoted int has no room for p[0] << 24 from
// 0x80 up. 00 00 04 D3 gives 1235.
std::uint32_t Be32_At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

std::uint32_t File_Vc3::Frame_Size_Of(std::uint32_t compression_id)
{
    for (const Frame_Size_Row& row : Frame_Sizes)
        if (row.Compression_Id == compression_id)
            return row.Frame_Size;
    return 0;
}

File_Vc3::File_Vc3()
{
    Parser_Name = u"VC-3";
    Needs_Sync = true;
    Frame_Budget = 2;
    // Only the first 44 bytes of a frame are read: the rest is skipped as it arrives.
    Wait_For_Whole_Element = false;
}

bool File_Vc3::Find_Sync_Point()
{
    std::uint64_t p = Parse_Offset;
    // The prefix begins with two zeros: the start-code stride finds its first.
    while (p + Prefix_Size <= Buffer_Length) {
        if (Is_Prefix(Buffer + p))
            break;
        // A step of two cannot jump over a pair of zeros, and landing on the second is undone by
        // the step back. In AA 00 00 02 80 01 the search goes from 0 to 2, sees a zero before it
        // and returns to 1, where the prefix matches.
        p += 2;
        while (p < Buffer_Length && Buffer[p] != 0)
            p += 2;
        if (p >= Buffer_Length || Buffer[p - 1] == 0)
            --p;
    }
    Parse_Offset = p;
    if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= Prefix_Size) {
        In_Sync = true;
        return true;
    }
    // A possible beginning of the prefix at the buffer end is kept.
    for (std::uint64_t left = 4; left >= 1; --left)
        if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset == left
            && std::memcmp(Buffer + Parse_Offset, Prefix, left) != 0)
            ++Parse_Offset;
    // Parse_Offset now stands on the longest tail that could open the prefix: 00 00 02 is kept
    // whole, while 01 00 loses its first byte.
    return false;
}

// False means too few bytes to decide. A lost sync still returns true and shows only in In_Sync.
bool File_Vc3::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < Prefix_Size)
        return false;
    if (!Is_Prefix(Buffer + Parse_Offset))
        In_Sync = false;
    return true;
}

bool File_Vc3::Check_Element_Header()
{
    return Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= Needed_Header_Bytes;
}

void File_Vc3::Read_Element_Header()
{
    // The header is read again in the body: the element is the whole frame.
    Set_Element_Id(0);
    const std::uint32_t id = Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= Needed_Header_Bytes
                                 ? Be32_At(Buffer + Parse_Offset + Compression_Id_Offset)
                                 : 0;
    Set_Element_Total_Size(Frame_Size_Of(id));
}

void File_Vc3::Read_Element_Body()
{
    Read_Header_Prefix();
    if (Is_Done())
        return;
    Read_Header_Flags();
    Read_Picture_Layout();
    Read_Compression_Id();
    // On past the 640-byte header to the end of the frame, which need not be in the buffer.
    const std::uint64_t end = Sat_Sub(Current_Entry().End, Input_Position());
    if (end < Header_Size)
        Distrust_Current_Element();
    else
        Skip_To(end);
    if (!Current_Element_Is_Sound())
        return;
    ++Frame_Count;
    if (!Is_Done() && Frame_Count >= Frame_Budget)
        Enough_Seen();
}

void File_Vc3::Read_Header_Prefix()
{
    std::uint64_t prefix;
    Take_U40_BE(prefix);
    if (!Current_Element_Is_Sound())
        return;
    if (prefix == 0x0000028001)
        Confirm_Format();
    else
        Refuse_Format();
}

void File_Vc3::Read_Header_Flags()
{
    // These are 6 + 2 + 3 + 1 + 4 + 3 + 5 = 24 bits, which bring the cursor from 5 to 8.
    Bits_Start();
    for (int i = 0; i < 6; ++i)
        Expect_Bit_Zero();
    Pass_Bits(2);
    Expect_Bit_One();
    Expect_Bit_Zero();
    Expect_Bit_Zero();
    Pass_Bit();
    for (int i = 0; i < 4; ++i)
        Expect_Bit_Zero();
    Expect_Bit_One();
    Expect_Bit_Zero();
    Expect_Bit_One();
    for (int i = 0; i < 5; ++i)
        Expect_Bit_Zero();
    Bits_Stop();
}

void File_Vc3::Read_Picture_Layout()
{
    // From offset 8 this skips to 24, takes two 16-bit sizes to 28, skips to 33 and reads 16 bits
    // to 35.
    Skip_To(Sat_Add(Element_Cursor, 16));
    Take_U16_BE(Lines);
    Take_U16_BE(Samples_Per_Line);
    Skip_To(Sat_Add(Element_Cursor, 5));
    Bits_Start();
    Take_Bits_U8(3, Bit_Depth_Code);
    // 1 1 0 0 0 1 0 0 0 1
    static constexpr bool Markers[10] = {true, true, false, false, false, true, false, false, false, true};
    for (bool one : Markers)
        one ? Expect_Bit_One() : Expect_Bit_Zero();
    Take_Bit(Interlaced);
    Expect_Bit_Zero();
    Expect_Bit_Zero();
    Bits_Stop();
}

void File_Vc3::Read_Compression_Id()
{
    // 35 + 5 = 40, which has to agree with Compression_Id_Offset, where the frame size was looked
    // up.
    Skip_To(Sat_Add(Element_Cursor, 5));
    Take_U32_BE(Compression_Id);
}

void File_Vc3::Skip_To(std::uint64_t offset)
{
    const std::uint64_t end = Sat_Sub(Current_Entry().End, Input_Position());
    // Backward moves are refused, or the subtraction below would wrap. The limit comes from the
    // frame's end, not the buffer's, so bytes yet to arrive can be skipped.
    if (offset < Element_Cursor || offset > end) {
        Distrust_Current_Element();
        return;
    }
    Pass_Bytes(offset - Element_Cursor);
}

bool File_Vc3::Cut_Demux_Frame()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < Needed_Header_Bytes)
        return false;
    const std::uint64_t end =
        Sat_Add(Parse_Offset, Frame_Size_Of(Be32_At(Buffer + Parse_Offset + Compression_Id_Offset)));
    // A frame that runs past the buffer waits for more data unless the input ends there. For id
    // 1237 that means 0x94000 = 606208 bytes from the prefix on.
    if (end > Buffer_Length && Sat_Add(Buffer_Start, Buffer_Length) < Input_Size)
        return false;
    Cut_Point = end;
    Emit_Cut_Frame(1);
    return true;
}

void File_Vc3::On_Populate_Streams()
{
    Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"VC-3");
    Put_Field_Named(Stream_Video, 0, "BitRate_Mode", u"CBR");
    // Id 1235 at 25 frames per second gives 917504 * 8 * 25 = 183500800 bits per second. Without a
    // container rate the field is left out.
    if (Frame_Rate != 0)
        Put_Field_Named_F32(Stream_Video, 0, "BitRate", 8.0f * float(Frame_Size_Of(Compression_Id)) * Frame_Rate, 0);
    Put_Field_Named_U32(Stream_Video, 0, "Width", Samples_Per_Line);
    Put_Field_Named_U32(Stream_Video, 0, "Height", Lines);
    Put_Field_Named_U32(Stream_Video, 0, "BitDepth", Bit_Depth_Code == 1 ? 8 : Bit_Depth_Code == 2 ? 10 : 0);
    Put_Field_Named(Stream_Video, 0, "ColorSpace", u"YUV");
    Put_Field_Named(Stream_Video, 0, "ChromaSubsampling", u"4:2:2");
    Put_Field_Named(Stream_Video, 0, "ScanType", Interlaced ? u"Interlaced" : u"Progressive");
}

} // namespace QuorvintaLib
