/*
 * Recognises the file by its opening signature, then walks elements and hands the payload to an
 * MPEG-4 Visual child parser. The sync check and the element header locate each payload; the body
 * step creates the child, feeds it and reports that enough was seen. Sub_Parser carries the result
 * to On_Conclude, which merges the child's streams into this parser.
 */
#include "parsers/containers/File_Skm.h"

#include <cstring>

#include "parsers/containers/Riff_Codec_Makers.h"
#include "parsers/video/File_Mpeg4v.h"

namespace QuorvintaLib {

namespace {

constexpr char Signature[] = "DMSKM";
// Leaves out the array's terminating NUL, which is not in the file.
constexpr std::uint64_t Signature_Size = 5;

} // namespace

File_Skm::File_Skm()
{
    Parser_Name = u"SKM";
    Needs_Sync = true;
}

File_Skm::~File_Skm() = default;

bool File_Skm::Check_File_Header()
{
    // Too few bytes returns false without refusing the format; only a mismatch refuses it.
    if (Sat_Sub(Buffer_Length, Parse_Offset) < Signature_Size)
        return false;
    if (std::memcmp(Buffer + Parse_Offset, Signature, Signature_Size) == 0)
        return true;
    Refuse_Format();
    return false;
}

void File_Skm::Read_File_Header()
{
    Pass_Bytes(Signature_Size);
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"SKM");
}

bool File_Skm::Verify_Sync_Point()
{
    // Every element starts with an MPEG start-code prefix.
    if (Sat_Sub(Buffer_Length, Parse_Offset) < 3)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1)
        In_Sync = false;
    // True means the three bytes could be examined; a mismatch is reported through In_Sync alone.
    return true;
}

void File_Skm::Read_Element_Header()
{
    Pass_Bytes(4);
    std::uint8_t code = 0;
    std::uint32_t size = 0;
    // If the input ends right after the 4-byte start code, code and size stay 0 and the element is
    // 4 bytes long.
    if (Sat_Add(Input_Position(), Element_Cursor) < Input_Size) {
        Take_U8(code);
        Take_U24_BE(size);
        Pass_Bytes(7);
    }
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Id(code);
    // The size field excludes the header: with the cursor at 15, a size of 256 gives a total of
    // 271.
    Set_Element_Total_Size(Sat_Add(Element_Cursor, size));
}

void File_Skm::Read_Element_Body()
{
    // The parser of the last element read is the one concluded at the end.
    Riff_Codec_Settings settings;
    settings.Whole_Frames = true;
    Sub_Parser.reset(Make_Riff_Codec_Parser(Riff_Codec::Mpeg4v, settings));
    // The stream starts on its headers: synchronised at once, with the group-of-VOPs
    // and VOP start codes wanted.
    if (auto* mpeg4v = dynamic_cast<File_Mpeg4v*>(Sub_Parser.get())) {
        mpeg4v->On_First_Sync();
        mpeg4v->Wanted_Start_Codes[0xB3] = true;
        mpeg4v->Wanted_Start_Codes[0xB6] = true;
    }
    Feed_Start_Child(Sub_Parser.get(), this, Input_Size);
    Feed_Child_Rest_Of_Element(Sub_Parser.get());
    Enough_Seen();
}

void File_Skm::On_Conclude()
{
    // No child exists if no element body was reached.
    if (!Sub_Parser)
        return;
    Conclude_Child(this, Sub_Parser.get());
    Absorb_Parser_Streams(Sub_Parser.get());
}

} // namespace QuorvintaLib
