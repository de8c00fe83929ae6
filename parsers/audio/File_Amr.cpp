/*
 * Describes an AMR stream either from a track's code or from the file's own bytes. With Codec set,
 * the signature check and header read succeed at once and the description comes from the code
 * alone. Otherwise the header form decides the band and channel count, and only a single-channel
 * narrow-band file goes on to have its frames counted. The element header and body methods work as
 * a pair through Frame_Type, and the final description uses the tally to decide whether a constant
 * bit rate can be given.
 */
#include "parsers/audio/File_Amr.h"

#include <cstring>

#include "config/Options_Global.h"
#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

// Indexed by the four-bit frame type, so it needs all 16 entries.
const std::uint16_t Amr_Frame_Bit_Rates[16] = {5200, 5600, 6400, 7200, 8000, 8400, 10800, 12800,
                                               3600, 3600, 3600, 3600, 0,    0,    0,     400};

namespace {

constexpr std::uint64_t Frames_To_Count = 32;
constexpr char Magic[] = "#!AMR";
constexpr char Multichannel[] = "_MC1.0\n"; // then the 32-bit channel description

} // namespace

File_Amr::File_Amr() { Parser_Name = u"AMR"; }

bool File_Amr::Check_File_Header()
{
    if (!Codec.empty())
        return true;
    return Header_Signature_Check(*this, 5, Header_Bytes_At(*this, 0, Magic, 5));
}

void File_Amr::Read_File_Header()
{
    if (!Codec.empty()) {
        Confirm_Format();
        Enough_Seen();
        return;
    }
    // The longest form reads 16 bytes; a shorter file is read as far as it goes.
    const std::uint64_t available = Sat_Sub(Element_Length, Element_Cursor);
    // Waits only while the buffer ends before the input does; a file shorter than 16 bytes would
    // otherwise ask for data that cannot come.
    if (available < 16 && Sat_Add(Buffer_Start, Buffer_Length) < Input_Size) {
        Ask_More_Data();
        return;
    }
    const std::uint8_t* b = Buffer + Parse_Offset + Element_Cursor;
    // Offsets count from the magic, because b is taken before the cursor moves. The length test
    // comes first so that the comparison stays within the available bytes.
    const auto form_at = [&](std::uint64_t at, const char* text) {
        const std::uint64_t n = std::strlen(text);
        return at + n <= available && std::memcmp(b + at, text, n) == 0;
    };
    Pass_Bytes(5);
    std::uint64_t at = 5;
    bool single = form_at(at, "\n");
    bool multi = form_at(at, Multichannel);
    // The form after the band mark is tested again: in "#!AMR-WB\n" the newline is at offset 8,
    // not 5.
    if (form_at(at, "-WB")) {
        Pass_Bytes(3);
        at += 3;
        Is_Wide_Band = true;
        single = form_at(at, "\n");
        multi = form_at(at, Multichannel);
    }
    Channel_Count = single ? 1 : multi ? 2 : 0;
    Pass_Bytes(1);
    Header_Size = Element_Cursor % 256;
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    if (Channel_Count != 1 || Is_Wide_Band)
        Enough_Seen();
}

void File_Amr::Read_Element_Header()
{
    std::uint8_t header = 0;
    // Only looked at, so that a type without a size leaves the byte unconsumed.
    Look_U8(header);
    Frame_Type = (header >> 3) & 0x0F;
    const std::uint16_t rate = Amr_Frame_Bit_Rates[Frame_Type];
    if (rate == 0) {
        // Left unread, so that what is counted does not depend on the block sizes.
        Enough_Seen();
        return;
    }
    Pass_Bytes(1);
    Set_Element_Id(Frame_Type);
    // 50 frames a second of 8-bit bytes make 400: header 0x3C is type 7, 12800 / 400 = 32 bytes,
    // header byte included.
    Set_Element_Total_Size(rate / 400u);
}

void File_Amr::Read_Element_Body()
{
    Pass_Rest_Of_Element();
    // A frame cut short is not counted.
    if (!Current_Element_Is_Sound())
        return;
    ++Frames_Counted;
    ++Frame_Type_Counts[Frame_Type];
    if (Frames_Counted >= Frames_To_Count)
        Enough_Seen();
}

void File_Amr::On_Populate_Streams()
{
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Format", u"AMR");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"AMR");
    if (!Codec.empty()) {
        const WideText& band = Global_Options().Lookup_CodecId(CodecId_Mpeg4, Stream_Audio, Codec, 5);
        if (band == u"Narrow band")
            Is_Wide_Band = false;
        else if (band == u"Wide band")
            Is_Wide_Band = true;
        // Needed for a track, since no header was read and a zero count ends the description
        // below.
        Channel_Count = 1;
    }
    if (Channel_Count == 0)
        return;
    if (Header_Size != All_Ones)
        Put_Field_Named_U64(Stream_General, 0, "StreamSize", Header_Size);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", Channel_Count);
    if (Is_Wide_Band) {
        Put_Field_Named(Stream_Audio, 0, "Format_Profile", u"Wide band");
        Put_Field_Named(Stream_Audio, 0, "Codec", u"sawb", true);
        if (Codec.empty())
            Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", 16000);
        Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", 14);
        return;
    }
    Put_Field_Named(Stream_Audio, 0, "Format_Profile", u"Narrow band");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"samr", true);
    if (Codec.empty())
        Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", 8000);
    Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", 13);
    // One distinct type among the counted frames means a constant rate. The 255 test also keeps
    // the table index in range when no frame was read.
    if (Frame_Type == 255 || Frame_Type_Counts.size() != 1)
        return;
    const std::uint16_t rate = Amr_Frame_Bit_Rates[Frame_Type];
    if (rate == 0)
        return;
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR");
    Put_Field_Named_U32(Stream_Audio, 0, "BitRate", rate);
    Put_Field_Named_U32(Stream_General, 0, "OverallBitRate", rate);
    // Milliseconds from the bytes after the header: 1600 bytes at 12800 bit/s give 1600 * 8 * 1000
    // / 12800 = 1000.
    if (Input_Size != All_Ones && Header_Size != All_Ones && Input_Size >= Header_Size)
        Put_Field_Named_F32(Stream_Audio, 0, "Duration",
                            float(double(Input_Size - Header_Size) * 8 * 1000 / rate), 3);
}

} // namespace QuorvintaLib
