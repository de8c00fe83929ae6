#include "parsers/text/File_N19.h"

#include <cstring>

#include "parsers/text/N19_Language_Names.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Gsi_Size = 1024;
constexpr std::uint64_t Tti_Size = 128;
constexpr std::uint64_t Disk_Format_Offset = 3;
constexpr std::uint64_t Stl25 = 0x53544C32352E3031ull; // "STL25.01"
constexpr std::uint64_t Stl30 = 0x53544C33302E3031ull; // "STL30.01"

std::uint64_t Be64_At(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

// A count of characters (rows count in characters too): "40" gives 40 and "40 characters".
void Put_Count(File__Analyze& parser, const char* field, const WideText& text)
{
    const std::uint32_t count = text.Parse_U32();
    parser.Put_Field_Named_U32(Stream_Text, 0, field, count);
    WideText readable = WideText::Text_Of_U32(count);
    readable += u" characters";
    parser.Put_Field_Named(Stream_Text, 0, (std::string(field) + "/String").c_str(), readable, true);
}

} // namespace

bool File_N19::Check_File_Header()
{
    const std::uint64_t held = Sat_Sub(Buffer_Length, Parse_Offset);
    if (held < Disk_Format_Offset + 8)
        return false;
    const std::uint64_t code = Be64_At(Buffer + Parse_Offset + Disk_Format_Offset);
    if (code != Stl25 && code != Stl30) {
        Refuse_Format();
        return false;
    }
    return held >= Gsi_Size;
}

std::uint64_t File_N19::Frame_Rate() const { return Disk_Format_Code == Stl30 ? 30 : 25; }

std::uint64_t File_N19::Time_Code_Ms(std::uint32_t time_code) const
{
    const std::uint64_t hours = time_code >> 24, minutes = time_code >> 16 & 0xFF;
    const std::uint64_t seconds = time_code >> 8 & 0xFF, frames = time_code & 0xFF;
    // The frame part in single precision, rounded half up.
    const float part = float(frames) * 1000.0f / float(Frame_Rate());
    std::uint64_t frame_ms = std::uint64_t(part);
    if (part - float(frame_ms) >= 0.5f)
        ++frame_ms;
    return hours * 3600000 + minutes * 60000 + seconds * 1000 + frame_ms;
}

void File_N19::Read_Gsi_Block()
{
    WideText language, title, revision_date, max_characters, max_rows, country, editor;
    std::uint8_t byte;
    Pass_Bytes(3);                   // code page number
    Take_U64_BE(Disk_Format_Code);
    Take_U8(byte);                   // display standard code
    Pass_Bytes(2);                   // character code table
    Take_Text_Local(2, language);
    Take_Text_Local(32, title);      // original programme title
    Pass_Bytes(32 * 5 + 16 + 6);     // the other titles, translator, reference, creation date
    Take_Text_Local(6, revision_date);
    Pass_Bytes(2 + 5);               // revision number, TTI block count
    Pass_Bytes(5);                   // subtitle count
    Pass_Bytes(3);                   // subtitle group count
    Take_Text_Local(2, max_characters);
    Take_Text_Local(2, max_rows);
    Take_U8(byte);                   // time code status
    Pass_Bytes(8 + 8 + 1 + 1);       // start of programme, first in-cue, disks, disk number
    Take_Text_Local(3, country);
    Pass_Bytes(32);                  // publisher
    Take_Text_Local(32, editor);
    Pass_Bytes(32 + 75 + 576);       // editor's contact, spare, user-defined area
    if (!Current_Element_Is_Sound())
        return;
    // The GSI fields are padded with spaces to their length (EBU Tech 3264): the padding
    // is no part of the text, and a field of spaces only says nothing.
    for (WideText* text : {&title, &revision_date, &country, &editor}) {
        const std::size_t end = text->find_last_not_of(u' ');
        text->resize(end == WideText::npos ? 0 : end + 1);
    }

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"N19");
    Put_Field_Named(Stream_General, 0, "Title", title);
    if (revision_date.size() >= 6) {
        WideText date = u"20";
        date += revision_date.substr(0, 2);
        date += u"-";
        date += revision_date.substr(2, 2);
        date += u"-";
        date += revision_date.substr(4, 2);
        Put_Field_Named(Stream_General, 0, "Recorded_Date", date);
    }
    country.Lowercase_In_Place();
    Put_Field_Named(Stream_General, 0, "Country", country);
    Put_Field_Named(Stream_General, 0, "DistributedBy", editor);

    Create_Stream(Stream_Text);
    Put_Field_Named(Stream_Text, 0, "Format", u"N19");
    Put_Field_Named(Stream_Text, 0, "FrameRate", WideText::Text_Of_F64(double(Frame_Rate()), 3));
    Put_Count(*this, "Width", max_characters);
    Put_Count(*this, "Height", max_rows);
    Put_Field_Named(Stream_Text, 0, "Language", WideText::Text_Of_Utf8(N19_LanguageNames(language)));
    First_Time_In = All_Ones;
}

void File_N19::Read_Element_Header()
{
    Set_Element_Id(0);
    Set_Element_Total_Size(Tti_Size);
}

void File_N19::Read_Tti_Block()
{
    std::uint32_t time_in, time_out;
    Pass_Bytes(5); // group, subtitle number, extension block, cumulative status
    Take_U32_BE(time_in);
    Take_U32_BE(time_out);
    Pass_Bytes(3 + 112); // vertical position, justification, comment flag, text
    if (!Current_Element_Is_Sound())
        return;

    if (First_Time_In == All_Ones) {
        First_Time_In = Time_Code_Ms(time_in);
        Put_Field_Named_U64(Stream_Text, 0, "Delay", First_Time_In);
        Put_Field_Named(Stream_Text, 0, "Delay_Source", u"Container");
    }
    const std::uint64_t block_end = Sat_Add(Input_Position(), Tti_Size);
    if (Sat_Add(block_end, Tti_Size) > Input_Size) {
        // The last whole block. One that ends before the first begins (blocks out of
        // order, a damaged block) gives no duration.
        const std::uint64_t end = Time_Code_Ms(time_out);
        if (end >= First_Time_In)
            Put_Field_Named_U64(Stream_Text, 0, "Duration", end - First_Time_In);
    } else if (Input_Size >= Tti_Size) {
        Jump_To_Offset(Input_Size - Tti_Size);
    }
}

} // namespace QuorvintaLib
