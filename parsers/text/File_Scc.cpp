#include "parsers/text/File_Scc.h"

#include <cstring>

#include "parsers/text/Caption_Decoder_Streams.h"
#include "parsers/text/File_Eia608.h"

namespace QuorvintaLib {

namespace {

constexpr char Signature[] = "Scenarist_SCC V1.0";
constexpr std::uint64_t Signature_Size = sizeof Signature - 1;
constexpr std::uint64_t Smallest_File = 22;
constexpr std::uint64_t Time_Code_Size = 11; // 00:00:01:02, or 00:00:01;02 in drop frame
constexpr std::uint64_t Word_Size = 5;       // a separator and four digits

bool Is_Line_End(std::uint8_t byte) { return byte == '\r' || byte == '\n'; }

// -1 for a character that is not a hexadecimal digit. Upper-case letters are digits as
// well: SCC files are written in both cases.
int Hex_Value(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

File_Scc::File_Scc()
{
    Parser_Name = u"SCC";
    Level_Source_Ids[0] = 0xF8;
    Takes_Container_Times = 1;
}

File_Scc::~File_Scc() = default;

bool File_Scc::Check_File_Header()
{
    if (Input_Size < Smallest_File) {
        Refuse_Format();
        return false;
    }
    if (Sat_Sub(Buffer_Length, Parse_Offset) < Smallest_File)
        return false;
    if (std::memcmp(Buffer + Parse_Offset, Signature, Signature_Size) != 0) {
        Refuse_Format();
        return false;
    }
    // The lines are read as they arrive: a file larger than the held-bytes limit must
    // not wait to be buffered whole.
    return true;
}

void File_Scc::Read_File_Header()
{
    Pass_Bytes(Signature_Size);
    while (Element_Cursor < Element_Length && Is_Line_End(Buffer[Parse_Offset + Element_Cursor]))
        ++Element_Cursor;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"SCC");
    Decoder = std::make_unique<File_Eia608>();
    Feed_Start_Child(Decoder.get(), this, Input_Size);
}

void File_Scc::Read_Element_Header()
{
    // One line, with all the line-end bytes that follow it.
    const std::uint8_t* line = Buffer + Parse_Offset;
    std::uint64_t end = 0;
    while (end < Element_Length && !Is_Line_End(line[end]))
        ++end;
    while (end < Element_Length && Is_Line_End(line[end]))
        ++end;
    // A line or its line ends cut by the buffer end: read again with more bytes, so that
    // the lines are the same however the file arrives.
    if (end == Element_Length && Sat_Add(Input_Position(), end) < Input_Size) {
        Ask_More_Data();
        return;
    }
    Set_Element_Id(0);
    Set_Element_Total_Size(end);
}

void File_Scc::Read_Element_Body()
{
    const std::uint8_t* line = Buffer + Parse_Offset;
    std::uint64_t begin = 0;
    while (begin < Element_Length && Is_Line_End(line[begin]))
        ++begin;
    std::uint64_t end = begin;
    while (end < Element_Length && !Is_Line_End(line[end]))
        ++end;
    Element_Cursor = Element_Length;
    if (begin == end || !Decoder)
        return;

    // The separator before each word (a tab or a space) is not looked at.
    for (std::uint64_t at = begin + Time_Code_Size; at < end && end - at >= Word_Size; at += Word_Size) {
        std::uint8_t pair[2];
        bool digits = true;
        for (int i = 0; i < 2 && digits; ++i) {
            const int high = Hex_Value(line[at + 1 + 2 * i]);
            const int low = Hex_Value(line[at + 2 + 2 * i]);
            digits = high >= 0 && low >= 0;
            pair[i] = std::uint8_t(high * 16 + low);
        }
        // A word holding any other character is no byte pair.
        if (digits)
            Feed_Bytes_Child(Decoder.get(), this, pair, 2, true);
    }
}

void File_Scc::On_Conclude()
{
    if (Decoder)
        Absorb_Caption_Decoder(*this, *Decoder);
}

} // namespace QuorvintaLib
